/*
 * Pure string functions behind the frame's caption and error box. ErrorBoxText settles a message's
 * length and ending first, then filters the result one UTF-16 unit at a time.
 */
#include "app/FrameRules.h"

#include "platform/core/TextLimits.h"

QString TitleFromExecutablePath(const QString& path) {
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // "/opt/MyApp.v2.bin" gives "MyApp" here and "Myapp" at the end; a name that starts with a dot
    // becomes empty.
    if (dot >= 0) {
        name.truncate(dot);
    }
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1) + name.mid(1).toLower();
}

QString WithClosingFullStop(const QString& text) {
    if (!text.isEmpty() && text.back().unicode() > u'.') {
        return text + QLatin1Char('.');
    }
    return text;
}

namespace {

bool IsHiddenControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString ErrorBoxText(const QString& message, qsizetype maxLength) {
    const QString text = message.size() > maxLength
                             ? LeftWholeCharacters(message, maxLength) + QStringLiteral("...")
                             : WithClosingFullStop(message);
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A carriage return is kept only directly before a line feed, so one parted from its line
        // feed by the cut becomes U+FFFD.
        const bool lineBreak =
            c == u'\n' || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n');
        if (!lineBreak && IsHiddenControl(c)) {
            shown += QChar::ReplacementCharacter;
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}
