/*
 * Presents a tab bar to screen readers through Qt's accessibility factories. The first strip built
 * installs the factory; when Qt asks for a strip's interface, it gets a list object whose children
 * are one small interface per tab and then the tool buttons. The tab interfaces store only a
 * position and read text, state and geometry from the live strip at each call. The list object
 * registers them with Qt and deletes them when it ends.
 */
#include "platform/widgets/TabStrip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QToolButton>

#include <map>

namespace {

// One tab of a strip: a page tab that a screen reader can select.
class TTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    TTabAccessible(QTabBar* strip, int index) : strip_(strip), index_(index) {}

    // An interface can be held after its strip is gone or has lost tabs; strip_ is then null or
    // index_ out of range. index_ is a position, not a particular tab: when tab 0 is removed,
    // interface 0 speaks for the tab that took its place.
    bool isValid() const override { return strip_ && index_ < strip_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Parent() ? Parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return Parent(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) {
            return {};
        }
        switch (kind) {
            case QAccessible::Name: {
                const QString name = strip_->accessibleTabName(index_);
                // Drops the mnemonic mark: "&Dados" is read as "Dados".
                return name.isEmpty() ? QString(strip_->tabText(index_)).remove(QLatin1Char('&'))
                                      : name;
            }
            case QAccessible::Description:
                return strip_->tabToolTip(index_);
            default:
                return {};
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.selected = strip_->currentIndex() == index_;
        // The keyboard focus belongs to the strip widget, so the current tab reports it on the
        // strip's behalf.
        state.focused = state.selected && strip_->hasFocus();
        state.disabled = !strip_->isTabEnabled(index_);
        // tabRect moves with the scrolling: in a strip 200 wide, a tab starting at 210 is
        // invisible and one starting at 190 is not.
        state.invisible =
            !strip_->isVisible() || !strip_->rect().intersects(strip_->tabRect(index_));
        return state;
    }

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect tab = strip_->tabRect(index_);
        return QRect(strip_->mapToGlobal(tab.topLeft()), tab.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*: the action interface is the second
        // base, so its address differs from the start of this object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (isValid() && action == pressAction()) {
            strip_->setCurrentIndex(index_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QAccessibleInterface* Parent() const {
        return strip_ ? QAccessible::queryAccessibleInterface(strip_.data()) : nullptr;
    }

    QPointer<QTabBar> strip_;
    int index_;
};

// The strip: its tabs first, then its scroll buttons, as Qt's own tab bar
// presents them; the name is the strip's accessible name.
class TTabStripAccessible : public QAccessibleWidget {
  public:
    explicit TTabStripAccessible(QTabBar* strip)
        : QAccessibleWidget(strip, QAccessible::PageTabList) {}
    // A tab interface has no QObject whose end would take it out of Qt's registry, so each is
    // deleted here by its id.
    ~TTabStripAccessible() override {
        for (const auto& [index, id] : tabs_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return Strip()->count() + int(Buttons().size()); }

    QAccessibleInterface* child(int index) const override {
        const int tabs = Strip()->count();
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // With three tabs, index 3 is the first tool button.
        if (index >= tabs) {
            return QAccessible::queryAccessibleInterface(Buttons().at(index - tabs));
        }
        const auto found = tabs_.find(index);
        if (found != tabs_.end()) {
            return QAccessible::accessibleInterface(found->second);
        }
        auto* tab = new TTabAccessible(Strip(), index);
        // Registering hands the object to Qt and gives the id by which later calls find the same
        // pointer again.
        tabs_[index] = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int index = 0; index < childCount(); ++index) {
            // Comparing pointers works because child returns the same object for an index each
            // time; the search also creates the tab interfaces it passes that do not exist yet.
            if (this->child(index) == child) {
                return index;
            }
        }
        return -1;
    }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? widget()->accessibleName()
                                         : QAccessibleWidget::text(kind);
    }

  private:
    QTabBar* Strip() const { return static_cast<QTabBar*>(widget()); }
    QList<QToolButton*> Buttons() const {
        return Strip()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    }

    // Created on demand, kept for the strip's life, as screen readers keep
    // the interfaces they were handed.
    mutable std::map<int, QAccessible::Id> tabs_;
};

QAccessibleInterface* StripInterface(const QString& className, QObject* object) {
    // Qt tries the object's own class name and then those of its bases; null for the other names
    // lets other factories answer for them.
    if (className == QLatin1String("TTabStrip")) {
        if (auto* strip = qobject_cast<TTabStrip*>(object)) {
            return new TTabStripAccessible(strip);
        }
    }
    return nullptr;
}

}  // namespace

TTabStrip::TTabStrip(const QString& accessibleName, QWidget* parent) : QTabBar(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(StripInterface);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(accessibleName);
    // QTabBar's constructor has already made the scroll buttons, so they are found here and told
    // apart by the object names Qt gives them.
    for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->objectName() == QLatin1String("ScrollLeftButton")) {
            button->setAccessibleName(QStringLiteral("Rolar para a esquerda"));
        } else if (button->objectName() == QLatin1String("ScrollRightButton")) {
            button->setAccessibleName(QStringLiteral("Rolar para a direita"));
        }
    }
}
