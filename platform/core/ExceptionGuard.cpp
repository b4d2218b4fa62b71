/*
 * Routes exceptions that escape a callback to one process-wide handler, or passes them on to the
 * caller when none is installed.
 */
#include "platform/core/ExceptionGuard.h"

#include <utility>

#include "platform/core/Hook.h"

namespace {
THook<void(std::exception_ptr)>& Handler() {
    static THook<void(std::exception_ptr)> handler;
    return handler;
}
}  // namespace

ExceptionHandler SetExceptionHandler(ExceptionHandler handler) {
    return Handler().Set(std::move(handler));
}

void HandleEscapedException(std::exception_ptr error) {
    const ExceptionHandler handler = Handler().Get();
    if (!handler) {
        std::rethrow_exception(error);
    }
    // What the handler itself throws is not caught and leaves GuardedCall too.
    handler(std::move(error));
}

void GuardedCall(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        HandleEscapedException(std::current_exception());
    }
}
