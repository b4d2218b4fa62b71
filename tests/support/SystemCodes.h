// The system's codes for the failures tests cause on purpose, as the product
// reports them: errno values on Linux, Winsock and Win32 codes on Windows.
// Their texts are the system's own (SystemErrorText), except where the
// product words a failure itself.
#pragma once

#include <gtest/gtest.h>

#include <QString>

// A connection to a port nobody listens on (RefusingPort).
extern const int kRefusedCode;
// A connection the peer resets (ScriptedServer's Then::Reset).
extern const int kResetCode;
// A library file that is not there, opened at run time.
extern const long kMissingLibraryCode;

// The request helper's messages for a refused connection and for one the
// peer reset.
QString RefusedSocketErrorMessage();
QString ResetSocketErrorMessage();

// Why a reset can reach the client as an orderly close here, or nullptr
// where every read reports it. Wine's Winsock can read a reset as the end
// of the stream: Wine 8 one that came before the read (a loopback pair
// shows it), Wine 10 now and then one that arrives while the client waits,
// a race no single probe catches. So under Wine it is taken as so; elsewhere
// it is found out once per process on a loopback pair.
const char* ResetsReadAsCloses();

// Skips the current test where a reset can read as a close.
#define SMSJOBS_NEED_RESETS_SEEN()                       \
    do {                                                 \
        if (const char* unseen = ResetsReadAsCloses()) { \
            GTEST_SKIP() << unseen;                      \
        }                                                \
    } while (false)
