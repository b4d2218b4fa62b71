// The system's codes for the failures tests cause on purpose, as the product
// reports them: errno values on Linux, Winsock and Win32 codes on Windows.
// Their texts are the system's own (SystemErrorText), except where the
// product words a failure itself.
#pragma once

#include <QString>

// A connection to a port nobody listens on (RefusingPort).
extern const int kRefusedCode;
// A connection the peer resets (ScriptedServer's Then::Reset).
extern const int kResetCode;
// A library file that is not there, opened at run time.
extern const long kMissingLibraryCode;

// The request helper's message for a refused connection.
QString RefusedSocketErrorMessage();
