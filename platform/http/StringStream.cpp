#include "platform/http/StringStream.h"

#include <algorithm>

void TStringStream::WriteString(const QString& text) {
    Write(text.toUtf8());
}

void TStringStream::Write(const QByteArray& bytes) {
    const qsizetype end = position_ + bytes.size();
    if (end > bytes_.size()) {
        bytes_.append(QByteArray(end - bytes_.size(), '\0'));
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + position_);
    position_ = end;
}

void TStringStream::SetPosition(qsizetype position) {
    // Past the end is allowed, as with any seekable stream; a write there
    // fills the gap with zero bytes.
    position_ = std::max<qsizetype>(position, 0);
}
