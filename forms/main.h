// The direct search window: the same lookup through the product's own request
// helper. Created hidden at start-up and never shown.
#pragma once

#include <QWidget>

#include <memory>

#include "forms/SearchViews.h"

class TRequisicao;

// FDMemTable1 stays closed and without fields until a load defines them; the
// grid shows the jobs of a search whenever the window is shown.
class TfrmMain : public QWidget, public TSearchViews {
    Q_OBJECT

  public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Searches the jobs of the typed phone number through the request helper
    // and loads them into FDMemTable1. Failures leave as exceptions.
    void btPesquisarClick(QObject* Sender);

  private:
    // Loads the jobs of a reply text into the table (LoadJobReply: the array
    // under "rs" of the service's object, read from the text's first "{").
    // An empty text leaves the table as it was.
    void CarregarJSON(TFDMemTable* table, const QString& json);

    // Created by the first search and kept, with its connection and cookies,
    // for the window's life.
    std::unique_ptr<TRequisicao> Requisicao;
};
