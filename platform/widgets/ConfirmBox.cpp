/*
 * Asks the operator to confirm a text in a modal box, unless a hook is set in the one shared slot,
 * which then answers instead.
 */
#include "platform/widgets/ConfirmBox.h"

#include <QMessageBox>
#include <QWidget>

#include <utility>

#include "platform/core/Hook.h"

namespace {
THook<bool(const QString&)>& Hook() {
    static THook<bool(const QString&)> hook;
    return hook;
}
}  // namespace

ConfirmHook SetConfirmHook(ConfirmHook hook) {
    return Hook().Set(std::move(hook));
}

bool ConfirmBox(QWidget* parent, const QString& text) {
    if (const ConfirmHook hook = Hook().Get()) {
        return hook(text);
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent ? parent->window() : nullptr);
    // Left to itself, Qt would guess the format and show text that looks like HTML as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setAccessibleName(QStringLiteral("Confirmação"));
    box.setAccessibleDescription(text);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}
