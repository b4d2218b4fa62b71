// Reads one HTTP/1.1 reply from a byte source: status line, header lines and
// body, by the message-length rules. It knows nothing of sockets, so the
// fuzz target and the tests feed it memory.
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

#include "platform/http/ByteSource.h"

struct THTTPHeader {
    QByteArray name;
    QByteArray value;
};

struct THTTPReplyHead {
    QByteArray statusLine;  // as received, without its line end
    int statusCode = -1;
    QList<THTTPHeader> headers;  // in arrival order, folded lines joined

    // The first value of the header (names compared without regard to
    // case), trimmed; empty when absent.
    QByteArray Value(QByteArrayView name) const;
    QList<QByteArray> Values(QByteArrayView name) const;
};

// The status code of a status line: the number after its first space, read
// up to the next space or "."; -1 when there is no such number.
int StatusCodeOf(const QByteArray& statusLine);

class THTTPReplyReader {
  public:
    // The longest status, header, chunk-size or trailer line we accept.
    static constexpr qsizetype MaxLineLength = 16384;

    explicit THTTPReplyReader(TByteSource& source) : source_(source) {}

    // The status line and headers of the final reply: interim 100 replies
    // are read and passed over. A peer that closes mid-head ends the head
    // there; one that closes before any status line is a failure.
    THTTPReplyHead ReadHead();
    // The body that follows head. Trailers of a chunked body are appended to
    // head.headers. A peer that closes early ends the body there.
    QByteArray ReadBody(THTTPReplyHead& head);

    // The peer closed the connection while we read.
    bool PeerClosed() const { return closed_; }
    // Any byte at all came from the peer.
    bool ReceivedAny() const { return receivedAny_; }
    // Bytes arrived beyond the reply: the connection is no good for another.
    bool HasUnreadBytes() const { return pos_ < buffer_.size(); }

  private:
    qsizetype Available() const { return buffer_.size() - pos_; }
    // Reads more into the buffer; false once the peer has closed.
    bool Fill();
    // The next line without its end (LF, or CR LF). At a close mid-line the
    // partial line; nothing when the peer closed before a byte of it.
    std::optional<QByteArray> ReadLine();
    QByteArray Take(qsizetype count);
    void ReadHeaderLines(QList<THTTPHeader>& headers);
    QByteArray ReadExactly(qint64 count);
    QByteArray ReadChunked(THTTPReplyHead& head);
    QByteArray ReadMultipart(const QByteArray& boundary);
    QByteArray ReadToClose();

    TByteSource& source_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool closed_ = false;
    bool receivedAny_ = false;
};
