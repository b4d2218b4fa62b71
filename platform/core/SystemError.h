// The operating system's own words for its error codes: errno on Linux, a
// Win32 or Winsock code on Windows (what libcurl reports as the OS error and
// what the request helper's sockets fail with). One of the few files that
// differ between the two systems.
#pragma once

#include <QString>

// The system's text for code, without a trailing line end; a code the
// system does not know gives its generic "unknown error" text.
QString SystemErrorText(long code);
