// What the client relies on from the SMS job service: where its script lies,
// the names of the query parameters and the reply member that holds the jobs.
#pragma once

#include <QString>

class TJobService {
  public:
    // The service host, with an optional ":port": the product's one setting.
    // It is compiled in (SMSJOBS_SERVICE_HOST) and read by both request forms.
    static QString Host();
    // For tests, which point the client at a server of their own.
    static void SetHost(const QString& host);

    // The folder of the service scripts on the host, with both slashes.
    static QString ScriptFolder() { return QStringLiteral("/ws/"); }
    // The job script, relative to the folder.
    static QString ScriptName() { return QStringLiteral("sJobSMS.php"); }
    // The full address of the job script: plain HTTP on the service host.
    static QString ScriptAddress();

    // The main window's query parameter and the direct window's query entry
    // name: they differ in letter case only, and each is sent as written.
    static QString PhoneParameter() { return QStringLiteral("Telefone"); }
    static QString PhoneEntryName() { return QStringLiteral("telefone"); }

    // The reply member that holds the array of jobs.
    static QString RootElement() { return QStringLiteral("rs"); }
};
