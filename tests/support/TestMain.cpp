// The main of tests that need no widgets: a plain QCoreApplication, so that
// a library test links nothing of the windows or of the application frame.
#include <QCoreApplication>

#include "tests/support/TestMain.h"

int main(int argc, char** argv) {
    return RunAllTestsUnder<QCoreApplication>(argc, argv);
}
