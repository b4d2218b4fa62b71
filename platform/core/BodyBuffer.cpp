/*
 * Collects a body from pieces of any size: Append fills blocks of at most blockSize_ bytes in
 * order, and Take joins them into one array and resets the buffer for another body.
 */
#include "platform/core/BodyBuffer.h"

#include <cstring>
#include <utility>

void TBodyBuffer::Append(const char* data, qsizetype size) {
    while (size > 0) {
        if (blocks_.isEmpty() || blocks_.back().size() >= blockSize_) {
            blocks_.append(QByteArray());
            // The first block grows as it needs: most bodies are small.
            if (blocks_.size() > 1) {
                blocks_.back().reserve(blockSize_);
            }
        }
        QByteArray& block = blocks_.back();
        // With blocks of 4 bytes, appending 10 to an empty buffer makes blocks of 4, 4 and 2.
        const qsizetype n = qMin(size, blockSize_ - block.size());
        block.append(data, n);
        data += n;
        size -= n;
        size_ += n;
    }
}

QByteArray TBodyBuffer::Take() {
    QByteArray whole;
    if (blocks_.size() == 1) {
        whole = std::exchange(blocks_.front(), {});
    } else if (blocks_.size() > 1) {
        // The copies below fill this exactly, because Append keeps size_ equal to the blocks' sum.
        whole = QByteArray(size_, Qt::Uninitialized);
        char* out = whole.data();
        for (QByteArray& block : blocks_) {
            std::memcpy(out, block.constData(), static_cast<size_t>(block.size()));
            out += block.size();
            block = QByteArray();
        }
    }
    blocks_.clear();
    size_ = 0;
    return whole;
}
