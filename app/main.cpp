// Process entry: the frame, then the window set in its fixed order.
#include "forms/main.h"
#include "app/Application.h"
#include "forms/Pesquisar.h"

TfrmPesquisar* frmPesquisar = nullptr;
TfrmMain* frmMain = nullptr;

int main(int argc, char** argv) {
    Application application(argc, argv);
    application.Initialize();
    application.SetMainFormOnTaskBar(true);
    application.CreateForm(frmPesquisar);
    application.CreateForm(frmMain);
    return application.Run();
}
