/*
 * Opens libcurl at run time and hands out a table of its functions. The first call of Curl() opens
 * the library and looks up each entry by name; later calls reuse that outcome, good or bad. A
 * failed load throws on every call, so callers never get a partly filled table.
 */
#include "platform/rest/CurlLibrary.h"

#include "platform/core/SharedLibrary.h"
#include "platform/core/SystemError.h"
#include "platform/rest/RESTException.h"

namespace {

template <class F>
bool Resolve(void* library, const char* name, F& entry) {
    void* symbol = SharedLibrarySymbol(library, name);
    entry = reinterpret_cast<F>(symbol);
    return symbol != nullptr;
}

// Nothing on failure: the caller tells the operator.
bool Load(TCurlLibrary& api) {
    void* library = OpenSharedLibrary(TSharedLibraryNames::kCurl);
    if (!library) {
        return false;
    }
    // Stops at the first missing name and leaves the later entries null, so api is usable only
    // when this returns true.
    return Resolve(library, "curl_global_init", api.global_init) &&
           Resolve(library, "curl_easy_init", api.easy_init) &&
           Resolve(library, "curl_easy_cleanup", api.easy_cleanup) &&
           Resolve(library, "curl_easy_setopt", api.easy_setopt) &&
           Resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
           Resolve(library, "curl_easy_perform", api.easy_perform) &&
           Resolve(library, "curl_slist_append", api.slist_append) &&
           Resolve(library, "curl_slist_free_all", api.slist_free_all) &&
           Resolve(library, "curl_url", api.url) &&
           Resolve(library, "curl_url_cleanup", api.url_cleanup) &&
           Resolve(library, "curl_url_set", api.url_set) &&
           Resolve(library, "curl_url_get", api.url_get) && Resolve(library, "curl_free", api.free);
}

}  // namespace

const TCurlLibrary& Curl() {
    // Loaded once; a library that is missing stays missing for this run.
    static const struct Loaded {
        TCurlLibrary api{};
        bool ok = Load(api);
        // Members initialise in the order declared, so the error is read right after Load.
        long error = ok ? 0 : LastSharedLibraryError();
    } loaded;
    if (!loaded.ok) {
        throw ERESTException(QStringLiteral("Error opening request: (%1) %2")
                                 .arg(loaded.error)
                                 .arg(SystemErrorText(loaded.error)));
    }
    return loaded.api;
}
