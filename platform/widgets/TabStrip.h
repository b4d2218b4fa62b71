// The tab control's strip of tabs. To a screen reader it is a tab list with a
// name of its own, not the current tab's text, and its scroll buttons speak
// Portuguese like the rest of the window.
#pragma once

#include <QTabBar>

class TTabStrip : public QTabBar {
    Q_OBJECT

  public:
    explicit TTabStrip(const QString& accessibleName, QWidget* parent = nullptr);
};
