// Where the reply reader gets its bytes from: a connected socket in the
// client, a block of memory in the fuzz target and the reader's own tests.
#pragma once

#include <QtGlobal>

class TByteSource {
  public:
    virtual ~TByteSource() = default;
    // Up to size bytes into buffer; 0 once the peer has closed in order.
    // Failures leave as exceptions.
    virtual qsizetype Receive(char* buffer, qsizetype size) = 0;
};
