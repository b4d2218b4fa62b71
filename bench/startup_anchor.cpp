// The smallest Qt Widgets program with the kinds of control the main window
// has: a line edit, a button and a table view in one window. startup_bench
// times its start against the product's.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QPushButton(QStringLiteral("Pesquisar")));
    layout->addWidget(new QTableView);
    window.resize(715, 341);
    window.show();
    return application.exec();
}
