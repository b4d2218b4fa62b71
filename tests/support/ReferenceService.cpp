#include "tests/support/ReferenceService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>

#include <stdexcept>

#include "tests/support/TestSockets.h"

namespace {

[[noreturn]] void Fail(const QString& message) {
    throw std::runtime_error(QStringLiteral("reference service: %1").arg(message).toStdString());
}

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

}  // namespace

void PrintTo(TServiceStack stack, std::ostream* os) {
    *os << (stack == TServiceStack::BuiltinSqlite ? "BuiltinSqlite" : "NginxPostgres");
}

QString TReferenceService::Log() const {
    QString text;
    const QDir folder(folder_.path());
    for (const QString& name : folder.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        text += ReadText(folder.filePath(name));
    }
    return text;
}

// A Windows build's tests, under Wine: the service the Linux side runs.
#ifdef _WIN32
namespace {

constexpr char kServiceVariable[] = "SMSJOBS_REFERENCE_SERVICE";

}  // namespace

const char* ServiceStackMissing(TServiceStack stack) {
    return stack == TServiceStack::NginxPostgres ? "the PostgreSQL cases run on Linux" : nullptr;
}

TReferenceService::TReferenceService(TServiceStack stack, const QString&) : stack_(stack) {
    if (const char* missing = ServiceStackMissing(stack)) {
        Fail(QString::fromUtf8(missing));
    }
    const QString named = qEnvironmentVariable(kServiceVariable);
    if (named.isEmpty()) {
        Fail(QStringLiteral("%1 is not set: the tests of a Windows build use the service the "
                            "Linux side runs; start it there with `scripts/service "
                            "127.0.0.1:PORT` and set %1=127.0.0.1:PORT")
                 .arg(kServiceVariable));
    }
    const qsizetype colon = named.lastIndexOf(QLatin1Char(':'));
    bool isNumber = false;
    const uint port = colon > 0 ? named.mid(colon + 1).toUInt(&isNumber) : 0;
    if (!isNumber || port == 0 || port > 65535) {
        Fail(QStringLiteral("%1=\"%2\" is no ADDRESS:PORT such as 127.0.0.1:8080")
                 .arg(kServiceVariable, named));
    }
    if (!test_sockets::Answers(named.left(colon).toLatin1().constData(),
                               static_cast<quint16>(port))) {
        Fail(QStringLiteral("nothing answers at %1=%2 (an IPv4 address and a port): start the "
                            "service with `scripts/service %2` on the Linux side")
                 .arg(kServiceVariable, named));
    }
    host_ = named;
    port_ = static_cast<quint16>(port);
}

TReferenceService::~TReferenceService() = default;

QString TReferenceService::DatabasePath() const {
    Fail(QStringLiteral("the store of the service on the Linux side is not known here"));
}

void TReferenceService::SetStoreReachable(bool) {
    Fail(
        QStringLiteral("the store of the service on the Linux side cannot be made unreachable "
                       "from here: the cases of an unreachable store run on Linux"));
}
#else
// On Linux: the service's own processes, started and stopped here.
namespace {

const QString kServerDir = QStringLiteral(SMSJOBS_SERVER_DIR);
const QString kServiceScript = QStringLiteral(SMSJOBS_SERVICE_SCRIPT);

// Bounds, not delays: each poll returns as soon as the service stops.
constexpr int kStartAttempts = 5;
constexpr int kReadyPolls = 1200;
constexpr int kPollMs = 25;
constexpr int kProcessMs = 30000;
// Several workers, so that concurrent requests reach SQLite concurrently.
constexpr int kBuiltinWorkers = 4;

// A port the kernel just handed out on loopback. Another program may take it
// before php does; the caller retries then.
quint16 FreeLoopbackPort() {
    const test_sockets::Native s = test_sockets::OpenTcp();
    quint16 port = 0;
    const bool bound = s != test_sockets::kNone && test_sockets::BindLoopback(s, port);
    if (s != test_sockets::kNone) {
        test_sockets::Close(s);
    }
    if (!bound) {
        Fail(QStringLiteral("cannot find a free loopback port"));
    }
    return port;
}

// The test's environment without anything that could send loopback traffic
// through a proxy or point the service at another store.
QProcessEnvironment CleanEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "ALL_PROXY", "PHP_CLI_SERVER_WORKERS", "SMSJOBS_DB", "SMSJOBS_DSN",
                             "SMSJOBS_DB_USER", "SMSJOBS_DB_PASSWORD"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

}  // namespace

const char* ServiceStackMissing(TServiceStack) {
    return nullptr;
}

TReferenceService::TReferenceService(TServiceStack stack, const QString& php)
    : stack_(stack),
      php_(php.contains(QLatin1Char('/')) ? php : QStandardPaths::findExecutable(php)) {
    if (php_.isEmpty() || !QFileInfo(php_).isExecutable()) {
        Fail(QStringLiteral("cannot find the PHP interpreter \"%1\"; install php-cli, "
                            "php-sqlite3 and php-pgsql (scripts/install-deps)")
                 .arg(php));
    }
    if (!folder_.isValid()) {
        Fail(QStringLiteral("cannot create a temporary folder: %1").arg(folder_.errorString()));
    }
    // scripts/service makes the SQLite store before it starts the server, so
    // that a missing driver shows at start in php's own words.
    if (stack_ == TServiceStack::NginxPostgres) {
        CreateDatabase();
    }
    // A service that does not start leaves no database behind.
    auto dropDatabase = qScopeGuard([this] { DropDatabase(); });
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (TryStart()) {
            dropDatabase.dismiss();
            return;
        }
    }
    Fail(QStringLiteral("every port tried was taken; the service said:\n%1").arg(log_));
}

TReferenceService::~TReferenceService() {
    Stop();
    DropDatabase();
}

QString TReferenceService::DatabasePath() const {
    return stack_ == TServiceStack::BuiltinSqlite
               ? folder_.filePath(QStringLiteral("smsjobs.sqlite"))
               : database_;
}

void TReferenceService::SetStoreReachable(bool reachable) {
    if (stack_ == TServiceStack::NginxPostgres) {
        if (reachable) {
            RunPsql({QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(database_)});
        } else {
            // New connections are refused, and the open ones end.
            RunPsql({QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(database_),
                     QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM "
                                    "pg_stat_activity WHERE datname = '%1'")
                         .arg(database_)});
        }
        return;
    }
    const QString path = DatabasePath();
    const QString aside = path + QStringLiteral(".aside");
    if (reachable) {
        if (!QFile::remove(path) || !QFile::rename(aside, path)) {
            Fail(QStringLiteral("cannot put %1 back").arg(path));
        }
        return;
    }
    QFile broken(path);
    if (!QFile::rename(path, aside) || !broken.open(QIODevice::WriteOnly) ||
        broken.write("This file is not an SQLite database.\n") < 0) {
        Fail(QStringLiteral("cannot replace %1").arg(path));
    }
}

void TReferenceService::CreateDatabase() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.value(QStringLiteral("PGHOST")).isEmpty()) {
        Fail(
            QStringLiteral("the nginx + PostgreSQL stack needs a PostgreSQL server and PGHOST "
                           "is not set: run the tests under pg_virtualenv, as scripts/test does"));
    }
    user_ = environment.value(QStringLiteral("PGUSER"));
    password_ = environment.value(QStringLiteral("PGPASSWORD"));
    const quint64 random = QRandomGenerator::system()->generate64();
    database_ = QStringLiteral("smsjobs_test_%1").arg(random, 16, 16, QLatin1Char('0'));
    // UTF-8, so that the database counts a message's characters as the service does.
    RunPsql({QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' "
                            "TEMPLATE template0")
                 .arg(database_)});
}

void TReferenceService::DropDatabase() noexcept {
    if (database_.isEmpty()) {
        return;
    }
    try {
        RunPsql({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database_)});
    } catch (const std::exception&) {
        // The cluster is a throwaway one: a database left behind harms nothing.
    }
    database_.clear();
}

QString TReferenceService::RunPsql(const QStringList& commands) const {
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql.isEmpty()) {
        Fail(QStringLiteral("cannot find psql; install postgresql (scripts/install-deps)"));
    }
    QStringList arguments{QStringLiteral("-X"), QStringLiteral("-q"),
                          QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                          QStringLiteral("-d"), QStringLiteral("postgres")};
    for (const QString& command : commands) {
        arguments << QStringLiteral("-c") << command;
    }
    QProcess process;
    process.setProcessEnvironment(CleanEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(psql, arguments);
    const bool finished = process.waitForStarted(kProcessMs) && process.waitForFinished(kProcessMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(kProcessMs);
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QProcessEnvironment environment = process.processEnvironment();
        Fail(QStringLiteral("the PostgreSQL server at PGHOST=%1 PGPORT=%2 did not run \"%3\":\n%4")
                 .arg(environment.value(QStringLiteral("PGHOST")),
                      environment.value(QStringLiteral("PGPORT")),
                      commands.join(QStringLiteral("; ")), output));
    }
    return output;
}

QProcessEnvironment TReferenceService::ServiceEnvironment() const {
    QProcessEnvironment environment = CleanEnvironment();
    // scripts/service runs the php on its PATH: this one.
    environment.insert(QStringLiteral("PATH"), QFileInfo(php_).absolutePath() + QLatin1Char(':') +
                                                   environment.value(QStringLiteral("PATH")));
    if (stack_ == TServiceStack::BuiltinSqlite) {
        environment.insert(QStringLiteral("SMSJOBS_DB"), DatabasePath());
        environment.insert(QStringLiteral("PHP_CLI_SERVER_WORKERS"),
                           QString::number(kBuiltinWorkers));
        return environment;
    }
    // The service reaches the database through its own settings only.
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("PG"))) {
            environment.remove(name);
        }
    }
    const QProcessEnvironment test = QProcessEnvironment::systemEnvironment();
    QString dsn = QStringLiteral("pgsql:host=%1;dbname=%2")
                      .arg(test.value(QStringLiteral("PGHOST")), database_);
    if (test.contains(QStringLiteral("PGPORT"))) {
        dsn += QStringLiteral(";port=") + test.value(QStringLiteral("PGPORT"));
    }
    environment.insert(QStringLiteral("SMSJOBS_DSN"), dsn);
    environment.insert(QStringLiteral("SMSJOBS_DB_USER"), user_);
    environment.insert(QStringLiteral("SMSJOBS_DB_PASSWORD"), password_);
    environment.insert(QStringLiteral("SMSJOBS_LOG_DIR"), folder_.path());
    return environment;
}

bool TReferenceService::TryStart() {
    const bool builtin = stack_ == TServiceStack::BuiltinSqlite;
    port_ = FreeLoopbackPort();
    host_ = QStringLiteral("127.0.0.1:%1").arg(port_);
    // Servers log every request: a file, unlike a pipe nobody drains during a
    // test, can never fill up and stall them. Appended to, as php-fpm opens it
    // once more for itself.
    const QString logPath =
        folder_.filePath(QStringLiteral("%1-%2.log").arg(builtin ? "php" : "service").arg(port_));
    process_.setProcessEnvironment(ServiceEnvironment());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(logPath, QIODevice::Append);
    // The literal loopback address keeps the server unreachable from other
    // machines. The script stops the servers it started when it is stopped.
    QStringList arguments{Host()};
    if (!builtin) {
        arguments.prepend(QStringLiteral("--nginx"));
    }
    process_.start(kServiceScript, arguments);
    if (!process_.waitForStarted(kProcessMs)) {
        Fail(QStringLiteral("cannot run %1: %2").arg(process_.program(), process_.errorString()));
    }
    // php announces the server only once it holds the port, scripts/service
    // once nginx answers; a connect alone could reach another program that
    // took the port first.
    const QString ready = builtin ? QStringLiteral(") started") : QStringLiteral("service: ready");
    for (int poll = 0; poll < kReadyPolls; ++poll) {
        // The state first: once the service is seen stopped, its log is complete.
        const bool stopped = process_.state() == QProcess::NotRunning;
        log_ = ReadText(logPath);
        if (stopped) {
            if (log_.contains(QStringLiteral("Address already in use"))) {
                return false;
            }
            Fail(QStringLiteral("%1 stopped at start (exit code %2):\n%3")
                     .arg(process_.program())
                     .arg(process_.exitCode())
                     .arg(log_));
        }
        if (log_.contains(ready) && test_sockets::Answers("127.0.0.1", port_)) {
            return true;
        }
        process_.waitForFinished(kPollMs);
    }
    Stop();
    Fail(QStringLiteral("the service did not answer on %1 after %2 polls:\n%3")
             .arg(Host())
             .arg(kReadyPolls)
             .arg(log_));
}

void TReferenceService::Stop() noexcept {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();
    if (!process_.waitForFinished(kProcessMs)) {
        process_.kill();
        process_.waitForFinished(kProcessMs);
    }
}
#endif
