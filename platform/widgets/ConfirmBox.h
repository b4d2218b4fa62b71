// The confirmation box of the data-aware views: a question with OK and
// Cancel, where only OK confirms.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Shows the box over parent's window and waits for the answer. Cancel, Esc
// and closing the box all answer no.
bool ConfirmBox(QWidget* parent, const QString& text);

// Test seam: while set, no box is shown; the hook gets the text and answers.
// Returns the previous hook.
using ConfirmHook = std::function<bool(const QString& text)>;
ConfirmHook SetConfirmHook(ConfirmHook hook);
