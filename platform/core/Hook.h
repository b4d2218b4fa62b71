// A process-wide function that can be swapped: the handler of escaped
// exceptions, or a test's stand-in for a modal box. Installing one returns
// the one it replaces, so that whoever installs it can put that back.
#pragma once

#include <functional>
#include <utility>

template <typename Signature>
class THook {
  public:
    using Function = std::function<Signature>;

    // Installs function (an empty one uninstalls); returns the previous one.
    Function Set(Function function) { return std::exchange(function_, std::move(function)); }

    // The installed function, copied: while it runs it may install another
    // (a modal box's loop does), and the copy runs to its end.
    Function Get() const { return function_; }

  private:
    Function function_;
};
