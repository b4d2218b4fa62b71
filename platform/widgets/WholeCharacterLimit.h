// A length limit for a line editor that keeps characters whole.
//
// QLineEdit::setMaxLength counts UTF-16 code units and cuts typed, pasted or
// set text at the limit, which can leave the high half of a character
// outside the Basic Multilingual Plane without its low half. This limit cuts
// before such a pair instead, as every other length limit of the program
// does.
#pragma once

#include <QValidator>

#include <utility>

class QLineEdit;

class TWholeCharacterLimit : public QValidator {
    Q_OBJECT

  public:
    TWholeCharacterLimit(qsizetype maxUnits, QObject* parent);

    // Cuts what went past the limit off the end of what was just typed,
    // pasted or set: that text ends at the cursor.
    State validate(QString& input, int& pos) const override;

    // Whether the text was cut since the last call.
    bool TakeCut() { return std::exchange(cut_, false); }

  private:
    qsizetype maxUnits_;
    mutable bool cut_ = false;
};

// Limits the editor's text to maxUnits code units, whole characters only.
void LimitToWholeCharacters(QLineEdit* editor, int maxUnits);
