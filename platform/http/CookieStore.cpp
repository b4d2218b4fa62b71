/*
 * Loads the cookie module at run time and turns its entry point into a store the caller owns.
 */
#include "platform/http/CookieStore.h"

#include "platform/core/SharedLibrary.h"
#include "platform/core/SystemError.h"
#include "platform/http/IdException.h"

const char kCookieModule[] = "$ORIGIN/" SMSJOBS_COOKIE_MODULE;

std::unique_ptr<TCookieStore> OpenCookieStore(const QByteArray& module) {
    // Never closed: the stores it made run its code until the process ends.
    void* library = OpenSharedLibrary(module);
    // A module that fails to open skips the symbol lookup, so one null test covers both failures.
    auto* create =
        library ? reinterpret_cast<TNewCookieStore*>(SharedLibrarySymbol(library, kNewCookieStore))
                : nullptr;
    if (!create) {
        const long error = LastSharedLibraryError();
        throw EIdException(QStringLiteral("Error opening cookie store: (%1) %2")
                               .arg(error)
                               .arg(SystemErrorText(error)));
    }
    return std::unique_ptr<TCookieStore>(create());
}
