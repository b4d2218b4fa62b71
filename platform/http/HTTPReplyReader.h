// Reads one HTTP/1.1 reply from a byte source: status line, header lines and
// body, by the message-length rules. It knows nothing of sockets, so the
// fuzz target and the tests feed it memory.
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

#include "platform/core/BodyBuffer.h"
#include "platform/http/ByteSource.h"
#include "platform/text/HeaderList.h"
#include "platform/text/ReplyHead.h"

struct THTTPReplyHead {
    QByteArray statusLine;  // as received, without its line end
    int statusCode = -1;
    // In arrival order, folded lines joined, names and values trimmed.
    THeaderList headers;
};

class THTTPReplyReader {
  public:
    explicit THTTPReplyReader(TByteSource& source, const THTTPReplyLimits& limits = {})
        : source_(source), limits_(limits) {}

    // The status line and headers of the final reply: interim 1xx replies
    // other than 101 are read and passed over. A peer that closes before
    // the empty line that ends the headers fails it, as one that closes
    // before any status line does (EIdConnClosedGracefully).
    THTTPReplyHead ReadHead();
    // The body that follows head. Trailers of a chunked body are appended to
    // head.headers. A peer that closes early ends the body there. A body
    // that passes the limit fails as soon as it does, or at once when its
    // length says it will (EIdReplyTooLarge).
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
    struct TLine {
        QByteArray text;     // without its line end (ReceivedLineText)
        qsizetype received;  // bytes as they came, the line end included
    };
    // The next line. At a close mid-line the partial line; nothing when the
    // peer closed before a byte of it.
    std::optional<TLine> ReadLine();
    // Counts one line of the head or of the trailers against the limits:
    // its bytes as received, and itself unless it is the blank line.
    void CountHeaderLine(const TLine& line);
    // Counts body bytes against the limit; fails once they pass it.
    void CountBody(qint64 count);
    // False when the peer closed before the empty line that ends them.
    bool ReadHeaderLines(THeaderList& headers);
    // Moves the next bytes of the buffer into body.
    void MoveToBody(TBodyBuffer& body, qsizetype count);
    void ReadExactly(qint64 count, TBodyBuffer& body);
    QByteArray ReadChunked(THTTPReplyHead& head);
    QByteArray ReadMultipart(const QByteArray& boundary);
    QByteArray ReadToClose();

    TByteSource& source_;
    THTTPReplyLimits limits_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool closed_ = false;
    bool receivedAny_ = false;
    qsizetype headerLines_ = 0;
    qsizetype headerBytes_ = 0;
    qint64 bodyBytes_ = 0;
};
