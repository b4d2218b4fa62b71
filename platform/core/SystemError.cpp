#include "platform/core/SystemError.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

QString SystemErrorText(long code) {
#ifdef _WIN32
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, static_cast<qsizetype>(length))
                             : QStringLiteral("Unknown error %1").arg(code);
    LocalFree(text);
    // Windows ends its messages with a full stop and CR LF; callers add their
    // own punctuation, as with strerror.
    while (message.endsWith(u'\n') || message.endsWith(u'\r') || message.endsWith(u' ')) {
        message.chop(1);
    }
    if (message.endsWith(u'.')) {
        message.chop(1);
    }
    return message;
#else
    return QString::fromLocal8Bit(std::strerror(static_cast<int>(code)));
#endif
}
