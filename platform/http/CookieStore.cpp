#include "platform/http/CookieStore.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/http/IdException.h"

const char kCookieModule[] = "$ORIGIN/../" SMSJOBS_COOKIE_MODULE;

namespace {

// module with a leading "$ORIGIN" read as the folder of the running
// program, its links resolved, as the dynamic linker reads it in a library
// search path. dlopen would read it as the folder of its caller, which is the
// sanitizers' runtime when they intercept the call.
QByteArray ModulePath(const QByteArray& module) {
    static const QByteArray origin = "$ORIGIN";
    if (!module.startsWith(origin)) {
        return module;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return QByteArray::fromStdString(program.parent_path().string()) + module.mid(origin.size());
}

}  // namespace

std::unique_ptr<TCookieStore> OpenCookieStore(const QByteArray& module) {
    // Never closed: the stores it made run its code until the process ends.
    // An open module is opened again at the cost of a look-up.
    const QByteArray path = ModulePath(module);
    void* library = path.isEmpty() ? nullptr : dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    auto* create =
        library ? reinterpret_cast<TNewCookieStore*>(dlsym(library, kNewCookieStore)) : nullptr;
    if (!create) {
        throw EIdException(QStringLiteral("Error opening cookie store: (%1) %2")
                               .arg(ELIBACC)
                               .arg(QString::fromLocal8Bit(std::strerror(ELIBACC))));
    }
    return std::unique_ptr<TCookieStore>(create());
}
