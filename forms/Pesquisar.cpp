#include "forms/Pesquisar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <limits>

#include "jobs/JobTable.h"
#include "jobs/RESTResponseDataSetAdapter.h"
#include "platform/core/ExceptionGuard.h"
#include "platform/data/FDMemTable.h"
#include "platform/rest/RESTClient.h"
#include "platform/rest/RESTRequest.h"
#include "platform/rest/RESTResponse.h"
#include "platform/widgets/WaitCursor.h"
#include "service/JobService.h"

namespace {
// What the search asks the service for; the service answers JSON. A text
// sent on the wire is copied exactly, so the trailing comma goes out too: it
// makes an empty list element, which a server passes over (RFC 9110,
// 5.6.1).
const QString kAccept = QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,");
const QString kAcceptCharset = QStringLiteral("UTF-8, *;q=0.8");
}  // namespace

TfrmPesquisar::TfrmPesquisar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmPesquisar"));
    setWindowTitle(QStringLiteral("Modelo de Pesquisa"));
    SetupViews(this, QSize(715, 341), [this](TFDMemTable& table) {
        const TJobTableFields jobFields = DefineJobTable(table);
        FDMemTable1idjob = jobFields.idjob;
        FDMemTable1telefone = jobFields.telefone;
        FDMemTable1mensagem = jobFields.mensagem;
        FDMemTable1status = jobFields.status;
    });
    // Loaders (the adapter below) leave the table alone until the window is
    // fully built.
    FDMemTable1->BeginLoading();
    const auto built = qScopeGuard([this] { FDMemTable1->EndLoading(); });

    // Any phone text is sent as typed, however long.
    edTelefone->setMaxLength(std::numeric_limits<int>::max());

    RESTClient1 = new TRESTClient(this);
    RESTClient1->setObjectName(QStringLiteral("RESTClient1"));
    RESTClient1->SetBaseURL(TJobService::ScriptAddress());
    RESTClient1->SetAccept(kAccept);
    RESTClient1->SetAcceptCharset(kAcceptCharset);
    RESTClient1->SetHandleRedirects(true);
    RESTClient1->SetFallbackCharsetEncoding(QStringLiteral("UTF-8"));

    RESTResponse1 = new TRESTResponse(this);
    RESTResponse1->setObjectName(QStringLiteral("RESTResponse1"));
    RESTResponse1->SetRootElement(TJobService::RootElement());

    RESTRequest1 = new TRESTRequest(this);
    RESTRequest1->setObjectName(QStringLiteral("RESTRequest1"));
    RESTRequest1->SetClient(RESTClient1);
    RESTRequest1->SetResponse(RESTResponse1);
    RESTRequest1->SetMethod(TRESTRequestMethod::rmGET);
    RESTRequest1->Params().AddItem(TJobService::PhoneParameter(), QString(),
                                   TRESTRequestParameterKind::pkGETorPOST);
    // The request repeats the client's three settings on purpose: the chain
    // is configured as the window's component list gives it, with both set.
    // The request's own texts are the ones sent, and redirects are followed
    // only while both switches are on.
    RESTRequest1->SetAccept(kAccept);
    RESTRequest1->SetAcceptCharset(kAcceptCharset);
    RESTRequest1->SetHandleRedirects(true);

    RESTResponseDataSetAdapter1 = new TRESTResponseDataSetAdapter(this);
    RESTResponseDataSetAdapter1->setObjectName(QStringLiteral("RESTResponseDataSetAdapter1"));
    RESTResponseDataSetAdapter1->SetResponse(RESTResponse1);
    RESTResponseDataSetAdapter1->SetDataset(FDMemTable1);
    RESTResponseDataSetAdapter1->SetNestedElements(true);

    connect(btPesquisar, &QPushButton::clicked, this,
            [this] { GuardedCall([this] { btPesquisarClick(btPesquisar); }); });
}

TfrmPesquisar::~TfrmPesquisar() = default;

void TfrmPesquisar::btPesquisarClick(QObject*) {
    // The transfer holds the window for as long as the service takes. The
    // cursor is back before an error reaches the frame's box.
    const TWaitCursor waiting;
    RESTRequest1->Params().ParameterByName(TJobService::PhoneParameter())->Value =
        edTelefone->text();
    RESTRequest1->Execute();
    FDMemTable1->Open();
}
