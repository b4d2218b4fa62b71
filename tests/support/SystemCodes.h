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
// where every read reports it. Wine's Winsock reads a reset that came before
// the read as the end of the stream, so whether a test's client sees the
// reset or a close depends on who was first. Found out once per process on
// a loopback pair, not assumed from the system.
const char* ResetsReadAsCloses();

// Skips the current test where a reset can read as a close.
#define SMSJOBS_NEED_RESETS_SEEN()                       \
    do {                                                 \
        if (const char* unseen = ResetsReadAsCloses()) { \
            GTEST_SKIP() << unseen;                      \
        }                                                \
    } while (false)
