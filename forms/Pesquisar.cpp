#include "forms/Pesquisar.h"

#include "forms/SearchLayout.h"
#include "jobs/JobTable.h"
#include "platform/data/DataSource.h"
#include "platform/data/FDMemTable.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBNavigator.h"

TfrmPesquisar::TfrmPesquisar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmPesquisar"));
    setWindowTitle(QStringLiteral("Modelo de Pesquisa"));
    const SearchLayout layout = BuildSearchLayout(this, QSize(715, 341));
    pnPesquisar = layout.pnPesquisar;
    Label1 = layout.Label1;
    btPesquisar = layout.btPesquisar;
    edTelefone = layout.edTelefone;
    TabControl1 = layout.TabControl1;

    FDMemTable1 = new TFDMemTable(this);
    FDMemTable1->setObjectName(QStringLiteral("FDMemTable1"));
    // Loaders leave the table alone until the window is fully built.
    FDMemTable1->BeginLoading();
    const TJobTableFields jobFields = DefineJobTable(*FDMemTable1);
    FDMemTable1idjob = jobFields.idjob;
    FDMemTable1telefone = jobFields.telefone;
    FDMemTable1mensagem = jobFields.mensagem;
    FDMemTable1status = jobFields.status;

    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(FDMemTable1);

    DBNavigator1 = new TDBNavigator;
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->SetDataSource(DataSource1);
    DBGrid1 = new TDBGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    ApplyWindowFont(DBGrid1);
    DBGrid1->SetDataSource(DataSource1);
    PlaceDataViews(layout, DBNavigator1, QSize(240, 25), DBGrid1, 173);

    FDMemTable1->EndLoading();
}

TfrmPesquisar::~TfrmPesquisar() = default;
