/*
 * Shortens text to a limit without splitting a surrogate pair.
 */
#include "platform/core/TextLimits.h"

QString LeftWholeCharacters(const QString& text, qsizetype maxUnits) {
    if (text.size() <= maxUnits) {
        return text;
    }
    return text.left(WholeCharactersCut(text, maxUnits));
}

qsizetype WholeCharactersCut(QStringView text, qsizetype maxUnits) {
    if (text.size() <= maxUnits) {
        return text.size();
    }
    qsizetype cut = qMax<qsizetype>(maxUnits, 0);
    // For "a" and an emoji, 3 units, a limit of 2 keeps 1.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) {
        --cut;
    }
    return cut;
}
