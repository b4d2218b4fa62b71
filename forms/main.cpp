/*
 * Runs a phone search from button click to table rows. The click handler passes through
 * GuardedCall, sends one GET and hands the reply text to CarregarJSON, which refills FDMemTable1.
 * SetupViews has to run before the connection, because btPesquisar is null until then.
 */
#include "forms/main.h"

#include <QLineEdit>
#include <QPushButton>

#include "jobs/JobReply.h"
#include "jobs/JobTable.h"
#include "platform/core/ExceptionGuard.h"
#include "platform/widgets/WaitCursor.h"
#include "service/JobService.h"
#include "service/Requisicao.h"

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Programa Exemplo de Envio de SMS por REST"));
    SetupViews(this, QSize(677, 337), DefineDirectTable);

    connect(btPesquisar, &QPushButton::clicked, this,
            [this] { GuardedCall([this] { btPesquisarClick(btPesquisar); }); });
}

// Defined here because unique_ptr needs the complete TRequisicao to delete it, and the header only
// declares it.
TfrmMain::~TfrmMain() = default;

void TfrmMain::btPesquisarClick(QObject* /*Sender*/) {
    // The transfer and the load hold the window; the cursor is back before
    // an error reaches the frame's box.
    const TWaitCursor waiting;
    if (!Requisicao) {
        Requisicao = std::make_unique<TRequisicao>();
    }
    const QString telefone = edTelefone->text();
    // The text is not trimmed: "" sends no phone entry, while a single space is sent as one.
    const QString reply =
        telefone.isEmpty()
            ? Requisicao->GET(TJobService::ScriptName())
            : Requisicao->GET(TJobService::ScriptName(),
                              {TQueryEntry{TJobService::PhoneEntryName(), telefone}});
    // Other 2xx statuses carry nothing to load.
    if (Requisicao->HTTP->ResponseCode() != 200) {
        // The rows of the previous search stay in the table.
        return;
    }
    CarregarJSON(FDMemTable1, reply);
}

void TfrmMain::CarregarJSON(TFDMemTable* table, const QString& json) {
    LoadJobReply(*table, json, TJobService::RootElement());
}
