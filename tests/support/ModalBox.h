// Tests of real modal message boxes: the box's own loop blocks the test, so a
// timer looks for the box while it is up and answers it.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Runs trigger; when it brings up a modal message box, answer gets the box
// and must close it (click a button). Looks for the box for about five
// seconds, then closes whatever modal window is up. Returns whether a box
// was answered.
inline bool AnswerModalBox(const std::function<void()>& trigger,
                           const std::function<void(QMessageBox&)>& answer) {
    bool answered = false;
    int polls = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            poll.stop();
            answered = true;
            answer(*box);
        } else if (++polls > 500) {
            poll.stop();
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        }
    });
    poll.start(10);
    trigger();
    poll.stop();
    return answered;
}
