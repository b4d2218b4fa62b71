// libcurl, opened on the first transfer rather than when the program starts:
// the library and the two dozen it brings along (TLS, Kerberos, LDAP, SSH,
// IDN and more) cost the program's start more than its windows do, and no
// window needs them before its first search.
#pragma once

#include <curl/curl.h>

// The entry points this program uses, named after the functions without
// their "curl_" prefix.
struct TCurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_free) free;
};

// Opens libcurl on the first call and keeps it open for the process's life.
// Throws ERESTException ("Error opening request: ...") when the library or
// one of its entry points is missing.
const TCurlLibrary& Curl();
