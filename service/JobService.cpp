/*
 * Keeps the host in one static string, so SetHost changes the addresses built after it, not those
 * already handed out.
 */
#include "service/JobService.h"

namespace {
QString& CurrentHost() {
    static QString host = QStringLiteral(SMSJOBS_SERVICE_HOST);
    return host;
}
}  // namespace

QString TJobService::Host() {
    return CurrentHost();
}

void TJobService::SetHost(const QString& host) {
    CurrentHost() = host;
}

QString TJobService::ScriptAddress() {
    return QStringLiteral("http://") + Host() + ScriptFolder() + ScriptName();
}
