// Text rules of the application frame, kept apart from the QApplication so
// they can be checked without one.
#pragma once

#include <QString>

// The frame's title from the running executable's full path: the file name
// after the last "/", cut at its first ".", every character after the first
// in lower case (the first keeps its case).
QString TitleFromExecutablePath(const QString& path);

// The error box text: a "." is added when the text is not empty and its last
// character's code is above that of "." (U+002E).
QString WithClosingFullStop(const QString& text);

// How many UTF-16 code units of a message the error box shows.
inline constexpr qsizetype kErrorBoxMaxLength = 1000;

// What the error box shows of an error's message. A message may carry a
// server's text (a status line, a reason phrase), so:
// - a message longer than maxLength is cut there, without splitting a
//   surrogate pair, and ends in "..."; a shorter one gets the full-stop rule;
// - every control character and every bidirectional embedding, override or
//   isolate (U+202A-U+202E, U+2066-U+2069) becomes U+FFFD, so that nothing
//   can blank the box or reorder what it says. A line feed, alone or after a
//   carriage return, stays as it is: messages may have several lines.
QString ErrorBoxText(const QString& message, qsizetype maxLength = kErrorBoxMaxLength);
