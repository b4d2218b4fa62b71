// Cutting text to a length in UTF-16 code units, the unit every length limit
// of this program counts in.
#pragma once

#include <QString>

// The first maxUnits code units of text, less one when the cut would fall
// between the two halves of a surrogate pair: a character outside the Basic
// Multilingual Plane goes whole or not at all.
QString LeftWholeCharacters(const QString& text, qsizetype maxUnits);
// How many code units of text that cut keeps.
qsizetype WholeCharactersCut(QStringView text, qsizetype maxUnits);
