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
