// The reference SMS job service (server/) as a real HTTP peer for tests.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <ostream>

// The two ways the service runs: the embedded default, and the one a team
// deploys (server/deploy/).
enum class TServiceStack {
    // `php -S` with SQLite files
    BuiltinSqlite,
    // nginx + PHP-FPM (`scripts/service --nginx`) with a PostgreSQL database
    NginxPostgres,
};

inline constexpr TServiceStack kServiceStacks[] = {TServiceStack::BuiltinSqlite,
                                                   TServiceStack::NginxPostgres};

// "BuiltinSqlite" or "NginxPostgres", also as the name of a parameterised test.
void PrintTo(TServiceStack stack, std::ostream* os);

// Why this build's tests cannot run the service on stack, or nullptr when
// they can (PostgresGate.h skips such a test with the reason).
const char* ServiceStackMissing(TServiceStack stack);

// Runs the reference service on 127.0.0.1:<free port> with a fresh store of
// the sample jobs, so every instance starts from the same data and no test
// sees another's changes: a new SQLite file in a temporary folder, or a new
// database on the PostgreSQL server that the PG* variables name (pg_virtualenv
// sets them; scripts/test runs the tests inside it), dropped again at the end.
//
// The constructor returns once the service answers, and throws
// std::runtime_error with the reason and the servers' own output when it
// cannot be started (php, nginx or php-fpm missing, no PostgreSQL server, no
// PDO driver, no port): a test that needs the service then fails with that
// message instead of being skipped. The destructor stops every process it
// started.
//
// The service listens on loopback only and ignores every proxy setting.
//
// The Windows build's tests run under Wine, which cannot start php or nginx:
// there every instance is the one built-in service that the Linux side runs
// (`scripts/service 127.0.0.1:PORT`), named by the environment variable
// SMSJOBS_REFERENCE_SERVICE=127.0.0.1:PORT, with its one store. The
// constructor throws std::runtime_error when the variable is unset or nothing
// answers there; the nginx + PostgreSQL stack, the store's place and its
// reachability are not to be had from that side.
class TReferenceService {
  public:
    // `php` is the interpreter to run: a name looked up on PATH or a path.
    explicit TReferenceService(TServiceStack stack = TServiceStack::BuiltinSqlite,
                               const QString& php = QStringLiteral("php"));
    ~TReferenceService();

    TReferenceService(const TReferenceService&) = delete;
    TReferenceService& operator=(const TReferenceService&) = delete;

    TServiceStack Stack() const { return stack_; }
    // "127.0.0.1:PORT", the form the product's service host setting takes.
    QString Host() const { return host_; }
    // "http://127.0.0.1:PORT/ws/sJobSMS.php"
    QString ScriptUrl() const { return QStringLiteral("http://%1/ws/sJobSMS.php").arg(host_); }
    quint16 Port() const { return port_; }
    // The SQLite file of the built-in stack, or the PostgreSQL database's name.
    QString DatabasePath() const;
    // The password the service logs in to the database with; empty for SQLite.
    QString DatabasePassword() const { return password_; }

    // Makes the store fail for the service (a PostgreSQL database that takes
    // no connections, an SQLite file that is no database) and mends it again.
    void SetStoreReachable(bool reachable);

    // Everything the service's processes have logged so far.
    QString Log() const;
    // The folder of the logs; nginx's access and error logs of the site are
    // smsjobs.access.log and smsjobs.error.log there.
    QString LogFolder() const { return folder_.path(); }

  private:
    void CreateDatabase();
    void DropDatabase() noexcept;
    // psql on the server's maintenance database; its output, or a failure.
    QString RunPsql(const QStringList& commands) const;
    QProcessEnvironment ServiceEnvironment() const;
    // Starts the service on a new port; false when the port was taken meanwhile.
    bool TryStart();
    void Stop() noexcept;

    TServiceStack stack_;
    QString php_;
    QTemporaryDir folder_;
    QProcess process_;
    QString log_;
    QString host_;
    quint16 port_ = 0;
    // PostgreSQL: the fresh database and the account the service uses.
    QString database_;
    QString user_;
    QString password_;
};
