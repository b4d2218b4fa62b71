// TDBNavigator: a row of ten buttons that move through and change the table
// of a data source. The buttons are enabled by the table's state and cursor
// and recomputed on every change the table announces; all are disabled while
// there is no open table. The buttons never take the focus, so pressing one
// leaves the grid's editing where it was.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "platform/data/DataSource.h"

class QAbstractButton;

enum TNavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
};

class TDBNavigator : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kButtonCount = 10;

    explicit TDBNavigator(QWidget* parent = nullptr);
    ~TDBNavigator() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* dataSource);

    QAbstractButton* Button(TNavigateBtn button) const {
        return buttons_[static_cast<std::size_t>(button)];
    }
    // Whether Delete asks "Delete record?" first.
    bool ConfirmDelete() const { return confirmDelete_; }
    void SetConfirmDelete(bool confirm) { confirmDelete_ = confirm; }

    // Runs a button's action; failures propagate (a click sends them to the
    // error display).
    void BtnClick(TNavigateBtn button);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Link;
    void UpdateButtons();
    void LayoutButtons();

    std::unique_ptr<Link> link_;
    std::array<QAbstractButton*, kButtonCount> buttons_{};
    bool confirmDelete_ = true;
};
