#include "tests/support/ReferenceService.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

const QString kServerDir = QStringLiteral(SMSJOBS_SERVER_DIR);

// Bounds, not delays: each poll returns as soon as php exits.
constexpr int kStartAttempts = 5;
constexpr int kReadyPolls = 400;
constexpr int kPollMs = 25;
constexpr int kProcessMs = 30000;

[[noreturn]] void Fail(const QString& message) {
    throw std::runtime_error(QStringLiteral("reference service: %1").arg(message).toStdString());
}

class TSocket {
  public:
    TSocket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~TSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    int Fd() const { return fd_; }

  private:
    int fd_;
};

sockaddr_in Loopback(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port the kernel just handed out on loopback. Another program may take it
// before php does; the caller retries then.
quint16 FreeLoopbackPort() {
    TSocket socket;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (socket.Fd() < 0 ||
        ::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket.Fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Fail(QStringLiteral("cannot find a free loopback port"));
    }
    return ntohs(address.sin_port);
}

bool Answers(quint16 port) {
    TSocket socket;
    const sockaddr_in address = Loopback(port);
    return socket.Fd() >= 0 &&
           ::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QProcessEnvironment PhpEnvironment(const QString& database) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "ALL_PROXY", "PHP_CLI_SERVER_WORKERS"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("SMSJOBS_DB"), database);
    return environment;
}

}  // namespace

TReferenceService::TReferenceService(const QString& php)
    : php_(php.contains(QLatin1Char('/')) ? php : QStandardPaths::findExecutable(php)) {
    if (php_.isEmpty() || !QFileInfo(php_).isExecutable()) {
        Fail(QStringLiteral("cannot find the PHP interpreter \"%1\"; install php-cli and "
                            "php-sqlite3 (scripts/install-deps)")
                 .arg(php));
    }
    if (!folder_.isValid()) {
        Fail(QStringLiteral("cannot create a temporary folder: %1").arg(folder_.errorString()));
    }
    // Built before the server starts, so that a missing SQLite driver shows
    // here in php's own words rather than as a failing first reply.
    const QString output =
        RunPhp({QStringLiteral("-r"), QStringLiteral("require $argv[1]; JobStore::open();"),
                kServerDir + QStringLiteral("/lib/JobStore.php")});
    if (!QFileInfo::exists(DatabasePath())) {
        Fail(QStringLiteral("php did not create %1:\n%2").arg(DatabasePath(), output));
    }
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (TryStart()) {
            return;
        }
    }
    Fail(QStringLiteral("every port tried was taken; php said:\n%1").arg(log_));
}

TReferenceService::~TReferenceService() {
    Stop();
}

QString TReferenceService::Host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString TReferenceService::ScriptUrl() const {
    return QStringLiteral("http://%1/ws/sJobSMS.php").arg(Host());
}

QString TReferenceService::DatabasePath() const {
    return folder_.filePath(QStringLiteral("smsjobs.sqlite"));
}

QString TReferenceService::RunPhp(const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(PhpEnvironment(DatabasePath()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(php_, arguments);
    if (!process.waitForStarted(kProcessMs)) {
        Fail(QStringLiteral("cannot run %1: %2").arg(php_, process.errorString()));
    }
    if (!process.waitForFinished(kProcessMs)) {
        process.kill();
        process.waitForFinished(kProcessMs);
        Fail(QStringLiteral("%1 did not finish creating the database").arg(php_));
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        Fail(QStringLiteral("php could not create the database (exit code %1):\n%2")
                 .arg(process.exitCode())
                 .arg(output));
    }
    return output;
}

bool TReferenceService::TryStart() {
    port_ = FreeLoopbackPort();
    // php logs every request: a file, unlike a pipe nobody drains during a
    // test, can never fill up and stall the server.
    const QString logPath = folder_.filePath(QStringLiteral("php-%1.log").arg(port_));
    process_.setProcessEnvironment(PhpEnvironment(DatabasePath()));
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(logPath);
    // The literal loopback address keeps the server unreachable from other machines.
    process_.start(
        php_, {QStringLiteral("-d"), QStringLiteral("display_errors=0"), QStringLiteral("-d"),
               QStringLiteral("log_errors=1"), QStringLiteral("-d"), QStringLiteral("expose_php=0"),
               QStringLiteral("-S"), Host(), QStringLiteral("-t"), kServerDir,
               kServerDir + QStringLiteral("/router.php")});
    if (!process_.waitForStarted(kProcessMs)) {
        Fail(QStringLiteral("cannot run %1: %2").arg(php_, process_.errorString()));
    }
    for (int poll = 0; poll < kReadyPolls; ++poll) {
        // The state first: once php is seen stopped, its log is complete.
        const bool stopped = process_.state() == QProcess::NotRunning;
        log_ = ReadText(logPath);
        if (stopped) {
            if (log_.contains(QStringLiteral("Address already in use"))) {
                return false;
            }
            Fail(QStringLiteral("php stopped at start (exit code %1):\n%2")
                     .arg(process_.exitCode())
                     .arg(log_));
        }
        // php announces the server only once it holds the port; a connect
        // alone could reach another program that took the port first.
        if (log_.contains(QStringLiteral(") started")) && Answers(port_)) {
            return true;
        }
        process_.waitForFinished(kPollMs);
    }
    Stop();
    Fail(QStringLiteral("php did not answer on %1 after %2 polls:\n%3")
             .arg(Host())
             .arg(kReadyPolls)
             .arg(log_));
}

void TReferenceService::Stop() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();
    if (!process_.waitForFinished(kProcessMs)) {
        process_.kill();
        process_.waitForFinished(kProcessMs);
    }
}
