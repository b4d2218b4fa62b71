#include "platform/core/ExceptionGuard.h"

#include <utility>

namespace {
ExceptionHandler& Handler() {
    static ExceptionHandler handler;
    return handler;
}
}  // namespace

ExceptionHandler SetExceptionHandler(ExceptionHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

void HandleEscapedException(std::exception_ptr error) {
    // Copy: the handler may show a modal box whose loop installs another one.
    const ExceptionHandler handler = Handler();
    if (!handler) {
        std::rethrow_exception(error);
    }
    handler(std::move(error));
}

void GuardedCall(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        HandleEscapedException(std::current_exception());
    }
}
