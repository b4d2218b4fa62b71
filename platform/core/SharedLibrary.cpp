#include "platform/core/SharedLibrary.h"

#include <QString>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#endif

namespace {

#ifdef _WIN32
thread_local DWORD lastError = 0;

// The running program's folder, without a trailing separator.
QString ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const QString program = QString::fromStdWString(path);
    return program.left(program.lastIndexOf(u'\\'));
}
#else
QByteArray ProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return QByteArray::fromStdString(program.parent_path().string());
}
#endif

constexpr char kOrigin[] = "$ORIGIN";

}  // namespace

#ifdef _WIN32
const char TSharedLibraryNames::kCurl[] = "$ORIGIN/libcurl.dll";

void* OpenSharedLibrary(const QByteArray& path) {
    QString file = QString::fromUtf8(path);
    if (path.startsWith(kOrigin)) {
        const QString folder = ProgramFolder();
        if (folder.isEmpty()) {
            lastError = GetLastError();
            return nullptr;
        }
        file = folder + file.mid(sizeof kOrigin - 1);
    }
    file.replace(u'/', u'\\');
    // A full path, and the library's own folder searched first for what it
    // needs: never the current folder, never a DLL planted elsewhere on PATH.
    HMODULE library =
        LoadLibraryExW(reinterpret_cast<const wchar_t*>(file.utf16()), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!library) {
        lastError = GetLastError();
    }
    return library;
}

void* SharedLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

long LastSharedLibraryError() {
    return static_cast<long>(lastError);
}
#else
const char TSharedLibraryNames::kCurl[] = "libcurl.so.4";

// dlopen would read "$ORIGIN" as the folder of its caller, which is the
// sanitizers' runtime when they intercept the call: it is read here instead.
void* OpenSharedLibrary(const QByteArray& path) {
    QByteArray file = path;
    if (path.startsWith(kOrigin)) {
        const QByteArray folder = ProgramFolder();
        if (folder.isEmpty()) {
            return nullptr;
        }
        file = folder + path.mid(sizeof kOrigin - 1);
    }
    return dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
}

void* SharedLibrarySymbol(void* library, const char* name) {
    return dlsym(library, name);
}

long LastSharedLibraryError() {
    return ELIBACC;
}
#endif
