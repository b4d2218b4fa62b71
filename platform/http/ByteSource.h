// Where the reply reader gets its bytes from: a connected socket in the
// client, a block of memory in the fuzz target and the reader's own tests.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>
#include <utility>

class TByteSource {
  public:
    virtual ~TByteSource() = default;
    // Up to size bytes into buffer; 0 once the peer has closed in order.
    // Failures leave as exceptions.
    virtual qsizetype Receive(char* buffer, qsizetype size) = 0;
};

// Bytes held in memory, handed out in pieces of at most `piece` bytes, so a
// reader fed from it also meets lines, chunk sizes and boundaries split
// across reads.
class TMemoryByteSource : public TByteSource {
  public:
    TMemoryByteSource(QByteArray bytes, qsizetype piece)
        : bytes_(std::move(bytes)), piece_(piece > 0 ? piece : 1) {}
    qsizetype Receive(char* buffer, qsizetype size) override {
        const qsizetype n = qMin(qMin(size, piece_), bytes_.size() - pos_);
        std::memcpy(buffer, bytes_.constData() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }

  private:
    QByteArray bytes_;
    qsizetype piece_;
    qsizetype pos_ = 0;
};
