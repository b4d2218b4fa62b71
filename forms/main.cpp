#include "forms/main.h"

#include <QLineEdit>
#include <QPushButton>

#include "jobs/CustomJSONDataSetAdapter.h"
#include "jobs/JobTable.h"
#include "platform/core/Exception.h"
#include "platform/core/ExceptionGuard.h"
#include "platform/data/FDMemTable.h"
#include "platform/json/JSONValue.h"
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

TfrmMain::~TfrmMain() = default;

void TfrmMain::btPesquisarClick(QObject* /*Sender*/) {
    // The transfer and the load hold the window; the cursor is back before
    // an error reaches the frame's box.
    const TWaitCursor waiting;
    if (!Requisicao) {
        Requisicao = std::make_unique<TRequisicao>();
    }
    const QString telefone = edTelefone->text();
    const QString reply =
        telefone.isEmpty()
            ? Requisicao->GET(TJobService::ScriptName())
            : Requisicao->GET(TJobService::ScriptName(),
                              {TQueryEntry{TJobService::PhoneEntryName(), telefone}});
    // Other 2xx statuses carry nothing to load.
    if (Requisicao->HTTP->ResponseCode() != 200) {
        return;
    }
    const qsizetype brace = reply.indexOf(u'{');
    CarregarJSON(FDMemTable1, brace < 0 ? reply : reply.mid(brace));
}

void TfrmMain::CarregarJSON(TFDMemTable* table, const QString& json) {
    if (json.isEmpty()) {
        return;
    }
    const std::unique_ptr<TJSONValue> value = ParseJSONValue(json, false);
    if (!value) {
        throw Exception(QStringLiteral("Response content is not valid JSON"));
    }
    // The service answers {"rs": [jobs]}: its array is what gets loaded. A
    // bare array of jobs loads as it is.
    const TJSONValue* jobs = value.get();
    if (value->IsObject()) {
        const TJSONValue* rs =
            static_cast<const TJSONObject&>(*value).GetValue(TJobService::RootElement());
        if (rs && rs->IsArray()) {
            jobs = rs;
        }
    }
    if (!jobs->IsArray()) {
        throw Exception(QStringLiteral("Invalid class typecast"));
    }
    TCustomJSONDataSetAdapter loader(nullptr);
    loader.SetDataset(table);
    loader.UpdateDataSet(*jobs);
}
