// Feeds arbitrary bytes to the HTTP reply reader as a server's reply, then
// picks the charset and decodes the body as the client would. The first
// byte sets how many bytes each read hands out; the same reply is read once
// more in one piece, and both readings must agree, so no line, chunk size
// or boundary depends on where the network happened to split it. The
// limits are set low so that inputs of a few kilobytes meet every one.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/http/HTTPReplyReader.h"
#include "platform/http/IdException.h"
#include "platform/http/ReplyText.h"

namespace {

constexpr THTTPReplyLimits kLowLimits{.MaxHeaderLines = 64,
                                      .MaxHeaderBytes = 2048,
                                      .MaxLineLength = 256,
                                      .MaxInterimReplies = 4,
                                      .MaxBodyBytes = 4096};

struct TOutcome {
    QString failure;
    THTTPReplyHead head;
    QByteArray body;
    bool closed = false;
};

TOutcome Read(const QByteArray& raw, qsizetype piece) {
    TMemoryByteSource source(raw, piece);
    THTTPReplyReader reader(source, kLowLimits);
    TOutcome outcome;
    try {
        outcome.head = reader.ReadHead();
        outcome.body = reader.ReadBody(outcome.head);
        outcome.closed = reader.PeerClosed();
    } catch (const EIdException& e) {
        outcome.failure = e.Message();
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const qsizetype piece = 1 + data[0] % 32;
    const QByteArray raw(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    const TOutcome split = Read(raw, piece);
    const TOutcome whole = Read(raw, raw.size() + 1);
    if (split.failure != whole.failure || split.head.statusLine != whole.head.statusLine ||
        split.head.statusCode != whole.head.statusCode ||
        split.head.headers != whole.head.headers || split.body != whole.body ||
        split.closed != whole.closed) {
        std::abort();
    }
    if (whole.body.size() > raw.size() || whole.body.size() > kLowLimits.MaxBodyBytes ||
        whole.head.headers.Size() > kLowLimits.MaxHeaderLines ||
        whole.head.statusLine.size() > kLowLimits.MaxLineLength) {
        std::abort();
    }
    if (whole.failure.isEmpty()) {
        const QByteArray contentType = whole.head.headers.Value("Content-Type");
        const TReplyCharset charset = ChooseReplyCharset(contentType, whole.body);
        if (charset.bomLength < 0 || charset.bomLength > whole.body.size()) {
            std::abort();
        }
        (void)DecodeReplyText(contentType, whole.body);
    }
    return 0;
}
