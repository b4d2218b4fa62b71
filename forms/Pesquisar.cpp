#include "forms/Pesquisar.h"

#include "forms/SearchLayout.h"

TfrmPesquisar::TfrmPesquisar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmPesquisar"));
    setWindowTitle(QStringLiteral("Modelo de Pesquisa"));
    const SearchLayout layout = BuildSearchLayout(this, QSize(715, 341));
    pnPesquisar = layout.pnPesquisar;
    Label1 = layout.Label1;
    btPesquisar = layout.btPesquisar;
    edTelefone = layout.edTelefone;
    TabControl1 = layout.TabControl1;

    DBNavigator1 = new QWidget;
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBGrid1 = new QWidget;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    PlaceDataViews(layout, DBNavigator1, QSize(240, 25), DBGrid1, 173);
}

TfrmPesquisar::~TfrmPesquisar() = default;
