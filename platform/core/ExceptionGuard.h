// Keeps exceptions from crossing Qt's event loop. Code that Qt calls back
// (slots, event overrides) runs its work through GuardedCall: an exception
// that escapes goes to the handler the application frame installs, and the
// caller in Qt's frames sees a normal return.
#pragma once

#include <exception>
#include <functional>

using ExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs the process-wide handler; returns the previous one.
ExceptionHandler SetExceptionHandler(ExceptionHandler handler);

// Runs work; an escaping exception goes to the installed handler. Without a
// handler the exception propagates unchanged.
void GuardedCall(const std::function<void()>& work);

// Sends one caught exception to the installed handler (rethrows it when
// there is none).
void HandleEscapedException(std::exception_ptr error);
