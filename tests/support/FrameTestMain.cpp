// The main of widget and window tests: they run under the product's
// application frame, so the exception guard and the error display are the
// real ones.
#include <cstdlib>

#include "app/Application.h"
#include "tests/support/TestMain.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    return RunAllTestsUnder<Application>(argc, argv);
}
