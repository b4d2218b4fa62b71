// Reading the head of a received HTTP reply: what both HTTP stacks take from
// its status line and header lines, by one rule.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

#include "platform/text/HeaderList.h"

// How much of a reply either stack takes before giving up on it. The
// defaults leave room for any sound reply (the largest service reply is a
// few hundred MB); tests set them low.
struct THTTPReplyLimits {
    // Header lines of one reply, the status lines of interim replies and the
    // trailers of a chunked body included, and their bytes as received: line
    // ends and the blank line that ends each head count too.
    qsizetype MaxHeaderLines = 10000;
    qsizetype MaxHeaderBytes = qsizetype(1) << 20;
    // The longest line of a head, trailers and chunk sizes included, without
    // its line end. The request helper fails a longer one, as its callers
    // expect of it. The main window does not read it: libcurl keeps a line
    // bound of its own (100 KB), and the head's lines and bytes bound it.
    qsizetype MaxLineLength = 16384;
    // Interim 1xx replies passed over before the final one.
    int MaxInterimReplies = 100;
    // The body. The request helper reads chunked coding itself and counts
    // the body as sent, chunk sizes and line ends included; libcurl hands
    // over the decoded body, and that is what counts there.
    qint64 MaxBodyBytes = qint64(1) << 30;
};

// The status code of a status line: the number after its first space, read
// up to the next space or "."; -1 when there is no such number.
int StatusCodeOf(QByteArrayView statusLine);

// The text of one received line: the line as it came with its line end
// taken off, one LF or one CR LF, and no more, so that "X-A: 1\r\r\n" reads
// as "X-A: 1\r" on both stacks. A line cut short by a close ends without LF;
// a CR it ends with is the start of its line end and goes too.
QByteArrayView ReceivedLineText(QByteArrayView received);

// Appends one received header line, without its line end, to headers. A
// line that begins with a blank continues the field before it (obsolete line
// folding): its text joins the value after one space. Any other line is a
// field "name: value", name and value without the blanks around them. A line
// without ":" names no field and is passed over; only the request helper
// meets one, since libcurl refuses the whole reply for it ("Header without
// colon").
void AppendHeaderLine(THeaderList& headers, QByteArrayView line);

// The comma-separated items of every field of that name, in order, each
// trimmed, empty ones left out.
QList<QByteArray> CommaSeparatedValues(const THeaderList& headers, QByteArrayView name);

// The body length that Content-Length declares: used only when every value
// given is the same plain decimal number; anything else is no length at all,
// and the body runs by the later message-length rules.
std::optional<qint64> ContentLength(const THeaderList& headers);
