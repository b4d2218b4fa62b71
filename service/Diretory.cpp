/*
 * Joins the scheme, host and script folder into one address.
 */
#include "service/Diretory.h"

#include "service/JobService.h"

QString TDiretory::ServidorWEB() {
    return QStringLiteral("http://") + TJobService::Host() + TJobService::ScriptFolder();
}
