// The main of widget and window tests: they run under the product's
// application frame, so the exception guard and the error display are the
// real ones.
#include <QtGlobal>

#include "app/Application.h"
#include "tests/support/TestMain.h"

int main(int argc, char** argv) {
    // Offscreen unless a platform plugin or an X display is named.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return RunAllTestsUnder<Application>(argc, argv);
}
