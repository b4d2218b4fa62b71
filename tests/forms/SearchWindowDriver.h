// Drives the main search window as the operator does, against a host of the
// test's choosing, and reads back what the grid shows and the error boxes.
#pragma once

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

#include "forms/Pesquisar.h"
#include "platform/widgets/DBGrid.h"
#include "tests/forms/ServiceRedirect.h"

using Grid = std::vector<QStringList>;

// The service host pointed at a test's own server, for the life of a window.
class SearchWindow {
    // First: the window goes before the host and the boxes are put back.
    const TServiceRedirect redirect_;

  public:
    explicit SearchWindow(const QString& host)
        : redirect_(RedirectService(host,
                                    [this](const QString& caption, const QString& text) {
                                        errorCaptions.push_back(caption);
                                        errors.push_back(text);
                                    })),
          form(std::make_unique<TfrmPesquisar>()) {
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Types the phone number into the empty field and clicks the button.
    void Search(const QString& phone) {
        form->edTelefone->clear();
        for (const QChar c : phone) {
            // QtTest maps ASCII to keys only; other letters come as text.
            if (c.unicode() < 0x80) {
                QTest::keyClick(form->edTelefone, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Click, form->edTelefone, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            }
        }
        QTest::mouseClick(form->btPesquisar, Qt::LeftButton);
    }

    // What the grid shows: its column titles and every cell.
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

    std::unique_ptr<TfrmPesquisar> form;
    QStringList errors;
    QStringList errorCaptions;
};
