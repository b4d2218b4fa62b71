#include "tests/support/SystemCodes.h"

#ifdef _WIN32
#include <winsock2.h>

const int kRefusedCode = WSAECONNREFUSED;
const int kResetCode = WSAECONNRESET;
const long kMissingLibraryCode = ERROR_MOD_NOT_FOUND;
#else
#include <cerrno>

const int kRefusedCode = ECONNREFUSED;
const int kResetCode = ECONNRESET;
// dlopen reports in words only: the product names every failure to open a
// library so.
const long kMissingLibraryCode = ELIBACC;
#endif

QString RefusedSocketErrorMessage() {
    return QStringLiteral("Socket Error # %1\r\nConnection refused.").arg(kRefusedCode);
}
