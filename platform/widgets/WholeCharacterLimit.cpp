#include "platform/widgets/WholeCharacterLimit.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

#include "platform/core/TextLimits.h"

TWholeCharacterLimit::TWholeCharacterLimit(qsizetype maxUnits, QObject* parent)
    : QValidator(parent), maxUnits_(maxUnits) {}

QValidator::State TWholeCharacterLimit::validate(QString& input, int& pos) const {
    const qsizetype excess = input.size() - maxUnits_;
    if (excess <= 0) {
        return Acceptable;
    }
    cut_ = true;
    // The editor puts its cursor after what it inserted or set; should it
    // ever be elsewhere, the end of the text goes.
    const qsizetype end = pos >= excess && pos <= input.size() ? pos : input.size();
    const qsizetype keep = WholeCharactersCut(QStringView(input).first(end), end - excess);
    input.remove(keep, end - keep);
    pos = static_cast<int>(keep);
    return Acceptable;
}

void LimitToWholeCharacters(QLineEdit* editor, int maxUnits) {
    // The editor's own cut stays one unit above the limit: what it hands
    // over stays bounded, and a pair it splits leaves its lone half past the
    // limit, where the cut above removes it.
    editor->setMaxLength(std::min(maxUnits, std::numeric_limits<int>::max() - 1) + 1);
    auto* limit = new TWholeCharacterLimit(maxUnits, editor);
    editor->setValidator(limit);
    // The editor takes a cut text as if set anew, which clears its modified
    // flag: typing the limit cut is still typing.
    QObject::connect(editor, &QLineEdit::textEdited, limit, [editor, limit] {
        if (limit->TakeCut()) {
            editor->setModified(true);
        }
    });
}
