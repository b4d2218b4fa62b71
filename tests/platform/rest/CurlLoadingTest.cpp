// libcurl stays out of the process until the first transfer: the program's
// start does not pay for loading it and the libraries it brings. A program
// of its own, since any earlier transfer in the same process would load it.
#include <gtest/gtest.h>

#include "platform/rest/HTTPTransport.h"
#include "tests/support/ScriptedServer.h"

// Whether the system's loader holds libcurl in this process, asked without
// loading it.
#ifdef _WIN32
#include <windows.h>

namespace {

bool CurlLoaded() {
    return GetModuleHandleW(L"libcurl.dll") != nullptr;
}

}  // namespace
#else
#include <dlfcn.h>

namespace {

bool CurlLoaded() {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (library) {
        dlclose(library);
    }
    return library != nullptr;
}

}  // namespace
#endif

namespace {

TEST(CurlLoading, OpensLibcurlOnTheFirstTransferOnly) {
    ASSERT_FALSE(CurlLoaded()) << "libcurl is linked into the program";
    THTTPTransport transport;
    EXPECT_FALSE(CurlLoaded()) << "a transport that has sent nothing opened libcurl";

    ScriptedServer server;
    server.Enqueue(ScriptedServer::Response(200, "OK", "{}"));
    const THTTPReply reply = transport.Get(server.Url(QStringLiteral("/")), {});
    EXPECT_EQ(reply.StatusCode, 200);
    EXPECT_TRUE(CurlLoaded());
}

}  // namespace
