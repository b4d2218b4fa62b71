// The reference SMS job service (server/) as a real HTTP peer for tests.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Runs `php -S 127.0.0.1:<free port>` on the reference service with a fresh
// database of the sample jobs in a temporary folder, so every instance starts
// from the same data and no test sees another's changes.
//
// The constructor returns once the server answers, and throws
// std::runtime_error with the reason and php's own output when it cannot be
// started (php missing, no SQLite driver, no port): a test that needs the
// service then fails with that message instead of being skipped. The
// destructor stops the server.
//
// The server listens on loopback only and ignores every proxy setting.
class TReferenceService {
  public:
    // `php` is the interpreter to run: a name looked up on PATH or a path.
    explicit TReferenceService(const QString& php = QStringLiteral("php"));
    ~TReferenceService();

    TReferenceService(const TReferenceService&) = delete;
    TReferenceService& operator=(const TReferenceService&) = delete;

    // "127.0.0.1:PORT", the form the product's service host setting takes.
    QString Host() const;
    // "http://127.0.0.1:PORT/ws/sJobSMS.php"
    QString ScriptUrl() const;
    quint16 Port() const { return port_; }
    // The SQLite file behind this instance.
    QString DatabasePath() const;

  private:
    QString RunPhp(const QStringList& arguments) const;
    // Starts php on a new port; false when the port was taken meanwhile.
    bool TryStart();
    void Stop();

    QString php_;
    QTemporaryDir folder_;
    QProcess process_;
    QString log_;
    quint16 port_ = 0;
};
