// "The failure of this call" for tests that check what a failure says: the
// exception of type E that the call throws, or no value when it returns. An
// exception of any other type goes on to the test, which then fails on it.
#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <utility>

#include "platform/core/Exception.h"
#include "tests/support/QtPrinters.h"

template <class E = Exception, class Call>
std::optional<E> ThrownBy(Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const E& failure) {
        return failure;
    }
    return std::nullopt;
}

// Its text: an Exception's message, a standard exception's what().
template <class E = Exception, class Call>
std::optional<QString> FailureText(Call&& call) {
    if (const std::optional<E> failure = ThrownBy<E>(std::forward<Call>(call))) {
        return ExceptionMessage(std::make_exception_ptr(*failure));
    }
    return std::nullopt;
}
