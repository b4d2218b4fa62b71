// The one exception family of the product. Every failure that reaches the
// operator travels as an Exception (or a subclass) carrying a QString message.
#pragma once

#include <QString>

#include <exception>
#include <string>

class Exception : public std::exception {
  public:
    explicit Exception(QString message);
    // An exception that wraps another. Nothing in the product raises one
    // today; it stays because the error box's rule is written for it: a
    // wrapped error shows its innermost non-empty message (Application).
    Exception(QString message, std::exception_ptr inner);
    ~Exception() override;

    const QString& Message() const noexcept { return message_; }
    std::exception_ptr InnerException() const noexcept { return inner_; }
    const char* what() const noexcept override;

  private:
    QString message_;
    std::exception_ptr inner_;
    std::string utf8_;
};

// Ends the current operation without any message to the operator.
class EAbort : public Exception {
  public:
    EAbort();
};

// The message of any exception the product may meet: an Exception's own
// message, a standard exception's what() text, or a fixed text otherwise.
QString ExceptionMessage(const std::exception_ptr& error);
