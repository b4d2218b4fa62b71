#include "platform/http/HTTPReplyReader.h"

#include <limits>

#include "platform/http/IdException.h"
#include "platform/text/MediaType.h"
#include "platform/text/ReplyHead.h"

namespace {

bool IsChunked(const THTTPReplyHead& head) {
    const QList<QByteArray> codings = CommaSeparatedValues(head.headers, "Transfer-Encoding");
    return !codings.isEmpty() && codings.back().compare("chunked", Qt::CaseInsensitive) == 0;
}

// The boundary parameter of a multipart Content-Type; empty for any other,
// and for "multipart" without a subtype.
QByteArray MultipartBoundary(const THTTPReplyHead& head) {
    const TMediaType media = ParseMediaType(head.headers.Value("Content-Type"));
    if (media.type != "multipart" || media.subtype.isEmpty()) {
        return {};
    }
    return media.Parameter("boundary").value_or(QByteArray());
}

std::optional<qint64> ParseChunkSize(const QByteArray& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    qint64 size = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        if (size > (std::numeric_limits<qint64>::max() >> 4)) {
            return std::nullopt;
        }
        size = size * 16 + digit;
    }
    return size;
}

[[noreturn]] void ThrowBadChunk() {
    throw EIdException(QStringLiteral("Invalid chunked transfer coding."));
}

[[noreturn]] void ThrowReplyTooLarge(qint64 limit) {
    throw EIdReplyTooLarge(QStringLiteral("Reply too large: more than %1 bytes.").arg(limit));
}

// 101 switches protocols: it is the last reply, and a failure for us.
bool IsInterim(int statusCode) {
    return statusCode >= 100 && statusCode < 200 && statusCode != 101;
}

}  // namespace

bool THTTPReplyReader::Fill() {
    if (closed_) {
        return false;
    }
    // Drop what has been consumed once it is the larger part, so a long
    // body does not keep shifting the buffer.
    if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    char chunk[16384];
    const qsizetype n = source_.Receive(chunk, sizeof chunk);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    buffer_.append(chunk, n);
    receivedAny_ = true;
    return true;
}

void THTTPReplyReader::MoveToBody(TBodyBuffer& body, qsizetype count) {
    body.Append(buffer_.constData() + pos_, count);
    pos_ += count;
}

void THTTPReplyReader::CountHeaderLine(const TLine& line) {
    headerBytes_ += line.received;
    if (!line.text.isEmpty() && ++headerLines_ > limits_.MaxHeaderLines) {
        throw EIdReplyTooLarge(QStringLiteral("Reply headers too large: more than %1 lines.")
                                   .arg(limits_.MaxHeaderLines));
    }
    if (headerBytes_ > limits_.MaxHeaderBytes) {
        throw EIdReplyTooLarge(QStringLiteral("Reply headers too large: more than %1 bytes.")
                                   .arg(limits_.MaxHeaderBytes));
    }
}

void THTTPReplyReader::CountBody(qint64 count) {
    // bodyBytes_ never passes the limit, so the subtraction cannot overflow
    // where a sum with a hostile chunk size could.
    if (count > limits_.MaxBodyBytes - bodyBytes_) {
        ThrowReplyTooLarge(limits_.MaxBodyBytes);
    }
    bodyBytes_ += count;
}

std::optional<THTTPReplyReader::TLine> THTTPReplyReader::ReadLine() {
    qsizetype scanned = 0;  // from pos_, known to hold no line feed
    qsizetype end = 0;      // just past the line's LF, or of what came before a close
    for (;;) {
        const qsizetype lf = buffer_.indexOf('\n', pos_ + scanned);
        if (lf >= 0) {
            end = lf + 1;
            break;
        }
        // Checked as the bytes arrive: a line without end never grows past
        // the limit in memory. One byte of slack is its possible CR.
        if (Available() > limits_.MaxLineLength + 1) {
            throw EIdReadLnMaxLineLengthExceeded();
        }
        scanned = Available();
        if (!Fill()) {
            if (Available() == 0) {
                return std::nullopt;
            }
            end = buffer_.size();
            break;
        }
    }
    const QByteArrayView received(buffer_.constData() + pos_, end - pos_);
    const QByteArrayView text = ReceivedLineText(received);
    if (text.size() > limits_.MaxLineLength) {
        throw EIdReadLnMaxLineLengthExceeded();
    }
    TLine line{text.toByteArray(), received.size()};
    pos_ = end;
    return line;
}

bool THTTPReplyReader::ReadHeaderLines(THeaderList& headers) {
    for (;;) {
        const std::optional<TLine> line = ReadLine();
        if (!line) {
            return false;
        }
        CountHeaderLine(*line);
        if (line->text.isEmpty()) {
            return true;
        }
        AppendHeaderLine(headers, line->text);
    }
}

THTTPReplyHead THTTPReplyReader::ReadHead() {
    for (int interim = 0;; ++interim) {
        if (interim > limits_.MaxInterimReplies) {
            throw EIdReplyTooLarge(QStringLiteral("Too many interim replies: more than %1.")
                                       .arg(limits_.MaxInterimReplies));
        }
        const std::optional<TLine> statusLine = ReadLine();
        if (!statusLine) {
            throw EIdConnClosedGracefully();
        }
        CountHeaderLine(*statusLine);
        THTTPReplyHead head;
        head.statusLine = statusLine->text;
        head.statusCode = StatusCodeOf(head.statusLine);
        // Headers cut short are no reply: what they would have said of the
        // body (its length, its character set) is unknown.
        if (!ReadHeaderLines(head.headers)) {
            throw EIdConnClosedGracefully();
        }
        if (!IsInterim(head.statusCode)) {
            return head;
        }
    }
}

QByteArray THTTPReplyReader::ReadBody(THTTPReplyHead& head) {
    const int code = head.statusCode;
    if ((code >= 100 && code < 200) || code == 204 || code == 304) {
        return {};
    }
    if (head.headers.Contains("Transfer-Encoding")) {
        return IsChunked(head) ? ReadChunked(head) : ReadToClose();
    }
    if (const std::optional<qint64> length = ContentLength(head.headers)) {
        CountBody(*length);
        TBodyBuffer body;
        ReadExactly(*length, body);
        return body.Take();
    }
    const QByteArray boundary = MultipartBoundary(head);
    if (!boundary.isEmpty()) {
        return ReadMultipart(boundary);
    }
    return ReadToClose();
}

void THTTPReplyReader::ReadExactly(qint64 count, TBodyBuffer& body) {
    while (count > 0) {
        if (Available() == 0 && !Fill()) {
            break;
        }
        const qsizetype n = static_cast<qsizetype>(qMin<qint64>(count, Available()));
        MoveToBody(body, n);
        count -= n;
    }
}

QByteArray THTTPReplyReader::ReadChunked(THTTPReplyHead& head) {
    TBodyBuffer body;
    for (;;) {
        const std::optional<TLine> sizeLine = ReadLine();
        if (!sizeLine) {
            return body.Take();
        }
        // The chunk sizes and line ends count as body: endless extensions
        // around one-byte chunks must meet the limit too.
        CountBody(sizeLine->received);
        const QByteArray& sizeText = sizeLine->text;
        const qsizetype semicolon = sizeText.indexOf(';');
        const std::optional<qint64> size =
            ParseChunkSize((semicolon < 0 ? sizeText : sizeText.left(semicolon)).trimmed());
        if (!size) {
            ThrowBadChunk();
        }
        if (*size == 0) {
            // The body is whole: a close among the trailers ends them there.
            THeaderList trailers;
            (void)ReadHeaderLines(trailers);
            head.headers.Append(trailers);
            return body.Take();
        }
        CountBody(*size);
        ReadExactly(*size, body);
        const std::optional<TLine> chunkEnd = ReadLine();
        if (!chunkEnd) {
            return body.Take();
        }
        CountBody(chunkEnd->received);
        if (!chunkEnd->text.isEmpty()) {
            ThrowBadChunk();
        }
    }
}

QByteArray THTTPReplyReader::ReadMultipart(const QByteArray& boundary) {
    const QByteArray closing = "--" + boundary + "--";
    TBodyBuffer body;
    // Whether the byte before pos_, already in the body, ends a line: the
    // closing delimiter counts only at the start of one.
    bool lineStart = true;
    // Bytes from pos_ of an open closing delimiter line known to hold no
    // line feed: a long one is scanned once, not once per read.
    qsizetype scanned = 0;
    for (;;) {
        qsizetype at = buffer_.indexOf(closing, pos_);
        while (at >= 0 && !(at == pos_ ? lineStart : buffer_[at - 1] == '\n')) {
            at = buffer_.indexOf(closing, at + 1);
        }
        // Everything before a closing delimiter, or before what could be
        // the start of one, is body for sure and leaves the buffer.
        qsizetype sure = Available() - (closing.size() - 1);
        if (at >= 0) {
            // The body ends with the line of the closing delimiter.
            const qsizetype lf = buffer_.indexOf('\n', qMax(at + closing.size(), pos_ + scanned));
            if (lf >= 0) {
                CountBody(lf + 1 - pos_);
                MoveToBody(body, lf + 1 - pos_);
                return body.Take();
            }
            sure = at - pos_;
            scanned = Available() - sure;
        }
        if (sure > 0) {
            CountBody(sure);
            lineStart = buffer_[pos_ + sure - 1] == '\n';
            MoveToBody(body, sure);
        }
        // What stays is a delimiter line still open: it too meets the limit.
        if (Available() > limits_.MaxBodyBytes - bodyBytes_) {
            ThrowReplyTooLarge(limits_.MaxBodyBytes);
        }
        if (!Fill()) {
            CountBody(Available());
            MoveToBody(body, Available());
            return body.Take();
        }
    }
}

QByteArray THTTPReplyReader::ReadToClose() {
    // Counted as the bytes arrive: the reader holds at most one read more
    // than the limit.
    TBodyBuffer body;
    do {
        CountBody(Available());
        MoveToBody(body, Available());
    } while (Fill());
    return body.Take();
}
