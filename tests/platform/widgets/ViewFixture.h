// A window holding a data-aware view next to a plain line edit, bound to a
// table with the four text fields of a job, shown and active; the model
// checker watches the grid's model, and the confirmation box answers
// through a hook unless a test wants the real one.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "app/Application.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/ConfirmBox.h"
#include "tests/support/QtPrinters.h"

// Failures of QAbstractItemModelTester arrive as warnings starting "FAIL!".
class ModelCheckFailures {
  public:
    ModelCheckFailures() { previous_ = qInstallMessageHandler(&Handler); }
    ~ModelCheckFailures() { qInstallMessageHandler(previous_); }
    static QStringList& List() {
        static QStringList list;
        return list;
    }

  private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.contains(QLatin1String("FAIL!"))) {
            List() << message;
        }
    }
    QtMessageHandler previous_;
};

class ViewFixture : public testing::Test {
  public:
    static constexpr int kJobFieldWidths[4] = {10, 20, 60, 1};

    void SetUp() override {
        ModelCheckFailures::List().clear();
        table.setObjectName(QStringLiteral("FDMemTable1"));
        table.SetCheckRequired(false);
        int i = 0;
        for (const char* name : {"idjob", "telefone", "mensagem", "status"}) {
            auto field = std::make_unique<TWideStringField>();
            field->SetFieldName(QString::fromLatin1(name));
            field->SetSize(255);
            field->SetDisplayWidth(kJobFieldWidths[i++]);
            table.AddField(std::move(field));
        }
        source.SetDataSet(&table);
        other = new QLineEdit(&window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(other);
        window.resize(700, 300);
        previousErrorHook = Application::Instance()->SetErrorBoxHook(
            [this](const QString&, const QString& text) { errors << text; });
        previousHook = SetConfirmHook([this](const QString& text) {
            confirmTexts << text;
            return confirmAnswer;
        });
    }

    void TearDown() override {
        SetConfirmHook(previousHook);
        Application::Instance()->SetErrorBoxHook(previousErrorHook);
        EXPECT_EQ(errors, expectedErrors);
        EXPECT_TRUE(ModelCheckFailures::List().isEmpty())
            << ModelCheckFailures::List().join(QLatin1Char('\n')).toStdString();
    }

    void Show(QWidget* view) {
        window.layout()->addWidget(view);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A load as the loaders do it: close, then fill with the views suspended.
    void Load(const QList<QStringList>& rows) {
        table.Close();
        table.DisableControls();
        table.Open();
        for (const QStringList& row : rows) {
            table.Append();
            for (int f = 0; f < row.size(); ++f) {
                table.Fields()[f]->SetAsString(row[f]);
            }
            table.Post();
        }
        table.First();
        table.EnableControls();
    }

    void LoadIds(const QStringList& ids) {
        QList<QStringList> rows;
        for (const QString& id : ids) {
            rows << QStringList{id, QStringLiteral("tel") + id, QStringLiteral("msg") + id,
                                QStringLiteral("S")};
        }
        Load(rows);
    }

    QStringList Ids() const {
        QStringList ids;
        const TField& id = *table.Fields()[0];
        for (int row = 0; row < table.DisplayRowCount(); ++row) {
            ids << table.DisplayText(row, id);
        }
        return ids;
    }

    ModelCheckFailures modelCheck;
    QWidget window;
    QLineEdit* other = nullptr;
    TFDMemTable table;
    TDataSource source;
    ConfirmHook previousHook;
    Application::ErrorBoxHook previousErrorHook;
    // What reached the error display, and what a test expects there.
    QStringList errors;
    QStringList expectedErrors;
    QStringList confirmTexts;
    bool confirmAnswer = false;
};
