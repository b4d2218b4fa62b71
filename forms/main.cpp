#include "forms/main.h"

#include "forms/SearchLayout.h"
#include "jobs/JobTable.h"
#include "platform/data/FDMemTable.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBNavigator.h"

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Programa Exemplo de Envio de SMS por REST"));
    const SearchLayout layout = BuildSearchLayout(this, QSize(677, 337));
    pnPesquisar = layout.pnPesquisar;
    Label1 = layout.Label1;
    edTelefone = layout.edTelefone;
    btPesquisar = layout.btPesquisar;
    TabControl1 = layout.TabControl1;

    FDMemTable1 = new TFDMemTable(this);
    FDMemTable1->setObjectName(QStringLiteral("FDMemTable1"));
    FDMemTable1->BeginLoading();
    DefineDirectTable(*FDMemTable1);

    DBNavigator1 = new TDBNavigator;
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBGrid1 = new TDBGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    ApplyWindowFont(DBGrid1);
    PlaceDataViews(layout, DBNavigator1, QSize(240, 25), DBGrid1, 173);

    FDMemTable1->EndLoading();
}

TfrmMain::~TfrmMain() = default;
