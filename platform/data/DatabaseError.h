// Failures of the in-memory tables: misuse of a closed or open table, a
// field that does not exist, a write outside edit mode.
#pragma once

#include "platform/core/Exception.h"

class QObject;

class EDatabaseError : public Exception {
  public:
    using Exception::Exception;
};

// Raises EDatabaseError with the message, prefixed by "<name>: " when the
// component has a name, so the operator can tell which table complained.
[[noreturn]] void DatabaseError(const QString& message, const QObject* component = nullptr);
