#include "forms/SearchLayout.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "forms/TabControl.h"

void ApplyWindowFont(QWidget* widget) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    widget->setFont(font);
}

SearchLayout BuildSearchLayout(QWidget* window, QSize clientSize) {
    SearchLayout l;
    ApplyWindowFont(window);
    window->setBackgroundRole(QPalette::Button);
    window->setAutoFillBackground(true);
    window->resize(clientSize);

    l.pnPesquisar = new QFrame(window);
    l.pnPesquisar->setObjectName(QStringLiteral("pnPesquisar"));
    l.pnPesquisar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l.pnPesquisar->setFixedHeight(97);

    l.Label1 = new QLabel(QStringLiteral("Telefone:"), l.pnPesquisar);
    l.Label1->setObjectName(QStringLiteral("Label1"));
    // Sized to its text, like the classic auto-sizing label: the fallback for
    // Tahoma is wider than 46 pixels for "Telefone:".
    l.Label1->move(48, 16);
    l.Label1->adjustSize();

    l.btPesquisar = new QPushButton(QStringLiteral("Pesquisar"), l.pnPesquisar);
    l.btPesquisar->setObjectName(QStringLiteral("btPesquisar"));
    l.btPesquisar->setGeometry(584, 37, 75, 25);
    l.btPesquisar->setAutoDefault(false);
    l.btPesquisar->setDefault(false);

    l.edTelefone = new QLineEdit(l.pnPesquisar);
    l.edTelefone->setObjectName(QStringLiteral("edTelefone"));
    l.edTelefone->setGeometry(48, 32, 208, 21);
    // The label names the field for screen readers.
    l.Label1->setBuddy(l.edTelefone);
    l.edTelefone->setAccessibleDescription(
        QStringLiteral("Número de telefone cujos trabalhos de SMS serão pesquisados"));
    l.btPesquisar->setAccessibleDescription(
        QStringLiteral("Pesquisa no serviço os trabalhos de SMS do telefone informado"));

    l.TabControl1 = new TTabControl(window);
    l.TabControl1->setObjectName(QStringLiteral("TabControl1"));
    l.TabControl1->Tabs()->addTab(QStringLiteral("Navegação"));
    l.TabControl1->Tabs()->addTab(QStringLiteral("Detalhes"));
    l.TabControl1->Tabs()->setCurrentIndex(0);

    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(l.pnPesquisar);
    column->addWidget(l.TabControl1, 1);
    // Lay out now, so the stored geometry holds before the window is shown.
    column->activate();

    // The button comes first: it holds the focus when the window first becomes
    // active, and Tab goes on to the phone field, then to the tab control.
    QWidget::setTabOrder(l.btPesquisar, l.edTelefone);
    QWidget::setTabOrder(l.edTelefone, l.TabControl1->Tabs());
    l.btPesquisar->setFocus(Qt::OtherFocusReason);
    return l;
}

void PlaceDataViews(const SearchLayout& layout, QWidget* navigator, QSize navigatorSize,
                    QWidget* grid, int gridHeight) {
    navigator->resize(navigatorSize);
    layout.TabControl1->PlaceNavigator(navigator);
    grid->resize(grid->width(), gridHeight);
    grid->setAccessibleName(QStringLiteral("Trabalhos de SMS"));
    grid->setAccessibleDescription(
        QStringLiteral("Um trabalho por linha, com identificador, telefone, mensagem e status. "
                       "Ctrl+C copia o texto da célula atual."));
    layout.TabControl1->PlaceGrid(grid);
    QWidget::setTabOrder(layout.TabControl1->Tabs(), navigator);
    QWidget::setTabOrder(navigator, grid);
}
