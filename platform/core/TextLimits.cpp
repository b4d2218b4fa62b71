#include "platform/core/TextLimits.h"

QString LeftWholeCharacters(const QString& text, qsizetype maxUnits) {
    if (text.size() <= maxUnits) {
        return text;
    }
    qsizetype cut = qMax<qsizetype>(maxUnits, 0);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) {
        --cut;
    }
    return text.left(cut);
}
