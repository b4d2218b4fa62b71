// A stream of bytes in memory with a position, as callers hand a request
// body to the helper's PUT.
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

class TStringStream {
  public:
    TStringStream() = default;
    explicit TStringStream(QByteArray bytes) : bytes_(std::move(bytes)) {}
    // The text's UTF-8 bytes.
    explicit TStringStream(const QString& text) : bytes_(text.toUtf8()) {}

    // Writes at the position, overwriting or extending, and moves past.
    void WriteString(const QString& text);
    void Write(const QByteArray& bytes);

    // The whole content, wherever the position stands.
    const QByteArray& Bytes() const { return bytes_; }
    QString DataString() const { return QString::fromUtf8(bytes_); }
    qsizetype Size() const { return bytes_.size(); }
    qsizetype Position() const { return position_; }
    void SetPosition(qsizetype position);

  private:
    QByteArray bytes_;
    qsizetype position_ = 0;
};
