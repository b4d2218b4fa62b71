// Drives either search window as the operator does, against a host of the
// test's choosing, and reads back what the table and the grid hold and what
// the error boxes say.
#pragma once

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

#include "forms/Pesquisar.h"
#include "forms/main.h"
#include "platform/widgets/DBGrid.h"
#include "tests/forms/ServiceRedirect.h"
#include "tests/support/TableFields.h"

using Grid = std::vector<QStringList>;

// The window, shown, with the service host pointed at a test's own server
// for its life.
template <class TForm>
class WindowDriver {
    // First: the window goes before the host and the boxes are put back.
    const TServiceRedirect redirect_;

  public:
    explicit WindowDriver(const QString& host)
        : redirect_(RedirectService(host,
                                    [this](const QString& caption, const QString& text) {
                                        errorCaptions.push_back(caption);
                                        errors.push_back(text);
                                    })),
          form(std::make_unique<TForm>()) {
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Types the phone number into the emptied field, key by key, and clicks
    // the button.
    void Search(const QString& phone) {
        form->edTelefone->clear();
        for (const QChar c : phone) {
            // QtTest maps ASCII to keys only; other letters come as key
            // events that carry their text.
            if (c.unicode() < 0x80) {
                QTest::keyClick(form->edTelefone, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Click, form->edTelefone, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            }
        }
        EXPECT_EQ(form->edTelefone->text(), phone);
        QTest::mouseClick(form->btPesquisar, Qt::LeftButton);
    }

    // What the grid shows: its column titles, every cell, one column.
    QStringList Titles() const {
        const QAbstractItemModel* model = form->DBGrid1->model();
        QStringList titles;
        for (int c = 0; c < model->columnCount(); ++c) {
            titles << model->headerData(c, Qt::Horizontal).toString();
        }
        return titles;
    }
    Grid Cells() const {
        const QAbstractItemModel* model = form->DBGrid1->model();
        Grid cells;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < model->columnCount(); ++c) {
                row << model->data(model->index(r, c)).toString();
            }
            cells.push_back(row);
        }
        return cells;
    }
    QStringList GridColumn(int column) const {
        const QAbstractItemModel* model = form->DBGrid1->model();
        QStringList cells;
        for (int row = 0; row < model->rowCount(); ++row) {
            cells.append(model->index(row, column).data().toString());
        }
        return cells;
    }

    // The fields of the window's table.
    QStringList FieldNames() const { return ::FieldNames(*form->FDMemTable1); }

    std::unique_ptr<TForm> form;
    QStringList errors;
    QStringList errorCaptions;
};

using SearchWindow = WindowDriver<TfrmPesquisar>;
using DirectWindow = WindowDriver<TfrmMain>;
