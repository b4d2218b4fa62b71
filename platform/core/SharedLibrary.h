// Libraries the program opens at run time rather than links (libcurl, the
// cookie module): the one place that calls the system's loader, dlopen on
// Linux and LoadLibrary on Windows.
#pragma once

#include <QByteArray>

// Where a library that is opened at run time sits, relative to the running
// program's folder, and where the system's loader finds libcurl.
struct TSharedLibraryNames {
    // The libcurl this program is built against: the soname, looked up by
    // the dynamic linker, on Linux; the DLL beside the program on Windows.
    static const char kCurl[];
};

// Opens path once for the process's life (an open library is opened again
// at the cost of a look-up) and returns its handle, or nullptr. A leading
// "$ORIGIN" in path is the folder of the running program, its links
// resolved, as the dynamic linker reads it in a library search path.
void* OpenSharedLibrary(const QByteArray& path);
// The entry point name of an open library; nullptr when it has none.
void* SharedLibrarySymbol(void* library, const char* name);
// The code of the last failure to open a library, for SystemErrorText: the
// loader's own on Windows, ELIBACC on Linux (dlopen reports in words only).
long LastSharedLibraryError();
