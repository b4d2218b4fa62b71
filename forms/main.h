// The direct search window: the same lookup through the product's own request
// helper. Created hidden at start-up and never shown.
#pragma once

#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataSource;
class TDBGrid;
class TDBNavigator;
class TFDMemTable;
class TRequisicao;
class TTabControl;

class TfrmMain : public QWidget {
    Q_OBJECT

  public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QFrame* pnPesquisar;
    QLabel* Label1;
    QLineEdit* edTelefone;
    QPushButton* btPesquisar;
    TTabControl* TabControl1;
    TDBNavigator* DBNavigator1;
    TDBGrid* DBGrid1;

    // Closed and without fields until a load defines them.
    TFDMemTable* FDMemTable1;
    // Binds the grid and the navigator to FDMemTable1, so a search shows its
    // jobs whenever the window is shown.
    TDataSource* DataSource1;

    // Searches the jobs of the typed phone number through the request helper
    // and loads them into FDMemTable1. Failures leave as exceptions.
    void btPesquisarClick(QObject* Sender);

  private:
    // Loads a reply text into the table: the jobs array of a service reply
    // ({"rs": [...]}) or a bare array. An empty text leaves the table as it
    // was.
    void CarregarJSON(TFDMemTable* table, const QString& json);

    // Created by the first search and kept, with its connection and cookies,
    // for the window's life.
    std::unique_ptr<TRequisicao> Requisicao;
};
