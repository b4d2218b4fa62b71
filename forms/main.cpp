#include "forms/main.h"

#include "forms/SearchLayout.h"

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Programa Exemplo de Envio de SMS por REST"));
    const SearchLayout layout = BuildSearchLayout(this, QSize(677, 337));
    pnPesquisar = layout.pnPesquisar;
    Label1 = layout.Label1;
    edTelefone = layout.edTelefone;
    btPesquisar = layout.btPesquisar;
    TabControl1 = layout.TabControl1;

    DBNavigator1 = new QWidget;
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBGrid1 = new QWidget;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    PlaceDataViews(layout, DBNavigator1, QSize(240, 25), DBGrid1, 173);
}

TfrmMain::~TfrmMain() = default;
