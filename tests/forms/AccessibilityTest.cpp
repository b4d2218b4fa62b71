// What a screen reader finds in the windows: every control the operator uses
// has a role and a Portuguese name (and a description where the name alone
// says too little), and so do the error and confirmation boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "forms/Pesquisar.h"
#include "forms/main.h"
#include "platform/data/FDMemTable.h"
#include "platform/data/Field.h"
#include "platform/widgets/DBNavigator.h"
#include "tests/forms/ServiceRedirect.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/ModalBox.h"
#include "tests/support/QtPrinters.h"

namespace {

struct Spoken {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
};

Spoken SpokenOf(QAccessibleInterface* iface) {
    if (!iface) {
        return {};
    }
    return {iface->role(), iface->text(QAccessible::Name), iface->text(QAccessible::Description)};
}

template <class TForm>
void ExpectSpokenControls() {
    TForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    struct Row {
        const char* object;
        int child;  // an item of the control, or -1 for the control itself
        QAccessible::Role role;
        const char* name;
        bool described;
    } rows[] = {
        {"edTelefone", -1, QAccessible::EditableText, "Telefone:", true},
        {"btPesquisar", -1, QAccessible::Button, "Pesquisar", true},
        {"tabs", -1, QAccessible::PageTabList, "Abas", false},
        {"tabs", 0, QAccessible::PageTab, "Navegação", false},
        {"tabs", 1, QAccessible::PageTab, "Detalhes", false},
        // The strip's scroll buttons, shown when the tabs do not fit.
        {"tabs", 2, QAccessible::Button, "Rolar para a esquerda", false},
        {"tabs", 3, QAccessible::Button, "Rolar para a direita", false},
        {"DBNavigator1", -1, QAccessible::Client, "Navegador de registros", false},
        {"nbFirst", -1, QAccessible::Button, "Primeiro", true},
        {"nbPrior", -1, QAccessible::Button, "Anterior", true},
        {"nbNext", -1, QAccessible::Button, "Próximo", true},
        {"nbLast", -1, QAccessible::Button, "Último", true},
        {"nbInsert", -1, QAccessible::Button, "Inserir", true},
        {"nbDelete", -1, QAccessible::Button, "Excluir", true},
        {"nbEdit", -1, QAccessible::Button, "Editar", true},
        {"nbPost", -1, QAccessible::Button, "Gravar", true},
        {"nbCancel", -1, QAccessible::Button, "Cancelar", true},
        {"nbRefresh", -1, QAccessible::Button, "Atualizar", true},
        {"DBGrid1", -1, QAccessible::Table, "Trabalhos de SMS", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.object);
        auto* object = form.template findChild<QObject*>(QString::fromLatin1(row.object));
        ASSERT_NE(object, nullptr);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
        ASSERT_NE(iface, nullptr);
        if (row.child >= 0) {
            iface = iface->child(row.child);
        }
        const Spoken spoken = SpokenOf(iface);
        EXPECT_EQ(spoken.role, row.role);
        EXPECT_EQ(spoken.name, QString::fromUtf8(row.name));
        EXPECT_EQ(!spoken.description.isEmpty(), row.described) << spoken.description.toStdString();
    }
}

TEST(Accessibility, EveryControlOfBothWindowsIsNamed) {
    ExpectSpokenControls<TfrmPesquisar>();
    ExpectSpokenControls<TfrmMain>();
}

// What the modal box that trigger brings up says to a screen reader; the box
// is then answered with Cancel, or OK when that is its one button.
Spoken SpokenByBox(const std::function<void()>& trigger) {
    Spoken spoken;
    AnswerModalBox(trigger, [&](QMessageBox& box) {
        spoken = SpokenOf(QAccessible::queryAccessibleInterface(&box));
        QAbstractButton* answer = box.button(QMessageBox::Cancel);
        (answer ? answer : box.button(QMessageBox::Ok))->click();
    });
    return spoken;
}

TEST(Accessibility, ErrorAndConfirmationBoxesSayWhatTheyShow) {
    RefusingPort refusing;
    // The real box, not the test seam.
    const TServiceRedirect redirect = RedirectService(refusing.Host(), {});
    TfrmPesquisar form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    const Spoken error = SpokenByBox([&] { QTest::mouseClick(form.btPesquisar, Qt::LeftButton); });
    EXPECT_EQ(error.role, QAccessible::AlertMessage);
    EXPECT_EQ(error.name, QStringLiteral("Erro"));
    EXPECT_EQ(
        error.description,
        QStringLiteral("REST request failed: Execution of request terminated with unknown error."));

    form.FDMemTable1->Open();
    form.FDMemTable1->Append();
    form.FDMemTable1idjob->SetAsString(QStringLiteral("1"));
    form.FDMemTable1->Post();
    const Spoken confirm = SpokenByBox(
        [&] { QTest::mouseClick(form.DBNavigator1->Button(nbDelete), Qt::LeftButton); });
    EXPECT_EQ(confirm.role, QAccessible::AlertMessage);
    EXPECT_EQ(confirm.name, QStringLiteral("Confirmação"));
    EXPECT_EQ(confirm.description, QStringLiteral("Delete record?"));
    EXPECT_EQ(form.FDMemTable1->RecordCount(), 1) << "Cancel keeps the row";
}

}  // namespace
