// The one failure of a REST request that never got a reply to record.
#pragma once

#include "platform/core/Exception.h"

// "REST request failed: " followed by the HTTP stack's own text. It is one
// exception with the whole text: the error display would show an inner
// exception's message alone.
class ERESTException : public Exception {
  public:
    explicit ERESTException(const QString& stackMessage);
};
