/*
 * Holds a failure's message as a QString and as UTF-8 for what(), and gets a message back out of a
 * caught exception.
 */
#include "platform/core/Exception.h"

#include <utility>

// Converts the member, since the parameter has been moved from; message_ must stay declared before
// utf8_.
Exception::Exception(QString message)
    : message_(std::move(message)), utf8_(message_.toStdString()) {}

Exception::Exception(QString message, std::exception_ptr inner)
    : message_(std::move(message)), inner_(std::move(inner)), utf8_(message_.toStdString()) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
    return utf8_.c_str();
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

QString ExceptionMessage(const std::exception_ptr& error) {
    try {
        // Rethrown to find its type; error must not be null.
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}
