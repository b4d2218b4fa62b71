// The job search window, the product's main window: a phone number in,
// the service's jobs for it out, in an editable grid.
#pragma once

#include <QWidget>

#include "forms/SearchViews.h"

class TRESTClient;
class TRESTRequest;
class TRESTResponse;
class TRESTResponseDataSetAdapter;
class TWideStringField;

class TfrmPesquisar : public QWidget, public TSearchViews {
    Q_OBJECT

  public:
    explicit TfrmPesquisar(QWidget* parent = nullptr);
    ~TfrmPesquisar() override;

    // FDMemTable1 holds the jobs: these are its persistent fields, one per
    // job column.
    TWideStringField* FDMemTable1idjob;
    TWideStringField* FDMemTable1telefone;
    TWideStringField* FDMemTable1mensagem;
    TWideStringField* FDMemTable1status;

    // The request chain: the client holds the service address and the
    // cookies, the request the phone parameter, the response the last reply,
    // and the adapter loads that reply into the job table.
    TRESTClient* RESTClient1;
    TRESTRequest* RESTRequest1;
    TRESTResponse* RESTResponse1;
    TRESTResponseDataSetAdapter* RESTResponseDataSetAdapter1;

    // The search: the phone text as typed goes into the request, the request
    // runs (its reply reloads the job table), and the table is opened.
    void btPesquisarClick(QObject* sender);
};
