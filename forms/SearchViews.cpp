#include "forms/SearchViews.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "platform/data/DataSource.h"
#include "platform/data/FDMemTable.h"
#include "platform/widgets/DBGrid.h"
#include "platform/widgets/DBNavigator.h"
#include "platform/widgets/TabControl.h"

namespace {

// The navigator's stored size and the grid's stored height; the tab control
// gives them their places.
constexpr QSize kNavigatorSize(240, 25);
constexpr int kGridHeight = 173;

// Tahoma, 11 pixels high (8 points at 96 dpi), or the toolkit's fallback.
void ApplyWindowFont(QWidget* widget) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    widget->setFont(font);
}

void BuildSearchPanel(TSearchViews& v, QWidget* window, QSize clientSize) {
    ApplyWindowFont(window);
    window->setBackgroundRole(QPalette::Button);
    window->setAutoFillBackground(true);
    window->resize(clientSize);

    v.pnPesquisar = new QFrame(window);
    v.pnPesquisar->setObjectName(QStringLiteral("pnPesquisar"));
    v.pnPesquisar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    v.pnPesquisar->setFixedHeight(97);

    v.Label1 = new QLabel(QStringLiteral("Telefone:"), v.pnPesquisar);
    v.Label1->setObjectName(QStringLiteral("Label1"));
    // Sized to its text, like the classic auto-sizing label: the fallback for
    // Tahoma is wider than 46 pixels for "Telefone:".
    v.Label1->move(48, 16);
    v.Label1->adjustSize();

    v.btPesquisar = new QPushButton(QStringLiteral("Pesquisar"), v.pnPesquisar);
    v.btPesquisar->setObjectName(QStringLiteral("btPesquisar"));
    v.btPesquisar->setGeometry(584, 37, 75, 25);
    v.btPesquisar->setAutoDefault(false);
    v.btPesquisar->setDefault(false);

    v.edTelefone = new QLineEdit(v.pnPesquisar);
    v.edTelefone->setObjectName(QStringLiteral("edTelefone"));
    v.edTelefone->setGeometry(48, 32, 208, 21);
    // The label names the field for screen readers.
    v.Label1->setBuddy(v.edTelefone);
    v.edTelefone->setAccessibleDescription(
        QStringLiteral("Número de telefone cujos trabalhos de SMS serão pesquisados"));
    v.btPesquisar->setAccessibleDescription(
        QStringLiteral("Pesquisa no serviço os trabalhos de SMS do telefone informado"));

    v.TabControl1 = new TTabControl(window);
    v.TabControl1->setObjectName(QStringLiteral("TabControl1"));
    v.TabControl1->Tabs()->addTab(QStringLiteral("Navegação"));
    v.TabControl1->Tabs()->addTab(QStringLiteral("Detalhes"));
    v.TabControl1->Tabs()->setCurrentIndex(0);

    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(v.pnPesquisar);
    column->addWidget(v.TabControl1, 1);
    // Lay out now, so the stored geometry holds before the window is shown.
    column->activate();

    // The button comes first: it holds the focus when the window first becomes
    // active, and Tab goes on to the phone field, then to the tab control.
    QWidget::setTabOrder(v.btPesquisar, v.edTelefone);
    QWidget::setTabOrder(v.edTelefone, v.TabControl1->Tabs());
    v.btPesquisar->setFocus(Qt::OtherFocusReason);
}

void BuildBoundViews(TSearchViews& v, QWidget* window,
                     const TSearchViews::TTableDefinition& defineTable) {
    v.FDMemTable1 = new TFDMemTable(window);
    v.FDMemTable1->setObjectName(QStringLiteral("FDMemTable1"));
    defineTable(*v.FDMemTable1);

    v.DataSource1 = new TDataSource(window);
    v.DataSource1->setObjectName(QStringLiteral("DataSource1"));
    v.DataSource1->SetDataSet(v.FDMemTable1);

    // Made inside the tab control, so that they take the window's font from
    // the start: a control made without a parent measures itself in the
    // toolkit's font first, which loads that font for nothing.
    v.DBNavigator1 = new TDBNavigator(v.TabControl1);
    v.DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    v.DBNavigator1->SetDataSource(v.DataSource1);
    v.DBGrid1 = new TDBGrid(v.TabControl1);
    v.DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    ApplyWindowFont(v.DBGrid1);
    v.DBGrid1->SetDataSource(v.DataSource1);

    // Docked on the tab control: the navigator at its place with its stored
    // size, the grid at the bottom of the display area with its height.
    v.DBNavigator1->resize(kNavigatorSize);
    v.TabControl1->PlaceNavigator(v.DBNavigator1);
    v.DBGrid1->resize(v.DBGrid1->width(), kGridHeight);
    v.DBGrid1->setAccessibleName(QStringLiteral("Trabalhos de SMS"));
    v.DBGrid1->setAccessibleDescription(
        QStringLiteral("Um trabalho por linha, com identificador, telefone, mensagem e status. "
                       "Ctrl+C copia o texto da célula atual."));
    v.TabControl1->PlaceGrid(v.DBGrid1);
    QWidget::setTabOrder(v.TabControl1->Tabs(), v.DBNavigator1);
    QWidget::setTabOrder(v.DBNavigator1, v.DBGrid1);
}

}  // namespace

void TSearchViews::SetupViews(QWidget* window, QSize clientSize,
                              const TTableDefinition& defineTable) {
    BuildSearchPanel(*this, window, clientSize);
    BuildBoundViews(*this, window, defineTable);
}
