// A body collected in blocks: a byte array that grows by doubling holds up
// to twice its size while it copies itself, a list of blocks never does.
// Blocks after the first are large enough to be mapped on their own, so each
// goes back to the system as soon as Take has copied it: a body of any size
// costs little more than itself, while it is read and when it is taken.
#pragma once

#include <QByteArray>
#include <QList>

class TBodyBuffer {
  public:
    static constexpr qsizetype DefaultBlockSize = qsizetype(64) << 20;

    explicit TBodyBuffer(qsizetype blockSize = DefaultBlockSize)
        : blockSize_(qMax<qsizetype>(1, blockSize)) {}
    void Append(const char* data, qsizetype size);
    qsizetype Size() const { return size_; }
    // The whole body; the buffer is empty afterwards.
    QByteArray Take();

  private:
    qsizetype blockSize_;
    QList<QByteArray> blocks_;
    qsizetype size_ = 0;
};
