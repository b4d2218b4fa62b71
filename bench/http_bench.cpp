// 200 small GETs over one kept-alive connection, through our HTTP client and
// through libcurl with a reused easy handle, against a keep-alive server of
// this benchmark's own on 127.0.0.1. The last line printed is the ratio of
// the two per-request times from this same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/http/IdHTTP.h"

namespace {

// Size of one timed batch, used by both request loops, by the item counts and by main() to turn a
// batch time into a request time: 20 ms per batch gives 20 * 1000 / 200 = 100 us.
constexpr int kRequests = 200;
// Content-Length has to match the JSON's 53 bytes: the connection stays open, so the count is what
// tells a client where the body ends. An array, not a pointer, so that sizeof kReply - 1 is the
// length without the closing NUL.
const char kReply[] =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 53\r\n\r\n"
    "{\"rs\":[{\"idjob\":\"1\",\"telefone\":\"5511\",\"status\":\"0\"}]}";
const char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0";

// Answers every complete request head with the same reply, in one write,
// and keeps each connection open until the client closes it.
class TKeepAliveServer {
  public:
    TKeepAliveServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so bind() picks a free one and getsockname() reads it back into the
        // same struct.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int fds[2];
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("benchmark server: cannot listen");
        }
        port_ = ntohs(address.sin_port);
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
        // Started last, because Serve() reads the descriptors set above. The socket is already
        // listening, so Url() can be used as soon as the constructor returns.
        thread_ = std::thread([this] { Serve(); });
    }
    ~TKeepAliveServer() {
        (void)!::write(wakeWrite_, "x", 1);
        // The byte just written ends Serve()'s poll; the descriptors may be closed only once the
        // thread has stopped using them.
        thread_.join();
        ::close(listener_);
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }
    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/ws/sJobSMS.php";
    }

  private:
    void Serve() {
        // Bytes received but not yet answered, by descriptor. Local to the serving thread, so no
        // lock is needed.
        std::map<int, std::string> connections;
        for (;;) {
            // Rebuilt each round with the pipe in slot 0 and the listener in slot 1, which is why
            // the client loop below starts at 2.
            std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const auto& [fd, buffer] : connections) {
                fds.push_back({fd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                continue;
            }
            if (fds[0].revents) {
                break;
            }
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) {
                    continue;
                }
                char chunk[8192];
                const ssize_t n = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
                // 0 means the client closed, a negative value an error; either drops the
                // connection. Erasing is fine here because the loop walks fds, not the map.
                if (n <= 0) {
                    ::close(fds[i].fd);
                    connections.erase(fds[i].fd);
                    continue;
                }
                std::string& buffer = connections[fds[i].fd];
                buffer.append(chunk, static_cast<size_t>(n));
                size_t end;
                // One recv may bring part of a head or several heads. After "GET /a ...\r\n\r\nGET
                // /b", one reply goes out and "GET /b" waits in the buffer for the rest.
                while ((end = buffer.find("\r\n\r\n")) != std::string::npos) {
                    buffer.erase(0, end + 4);
                    (void)!::send(fds[i].fd, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
                }
            }
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    // Without Nagle's algorithm a small reply is not held back until earlier data
                    // is acknowledged.
                    const int one = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    // Inserts an empty buffer, which is what puts the descriptor into the next
                    // round's poll set.
                    connections[fd];
                }
            }
        }
        for (const auto& [fd, buffer] : connections) {
            ::close(fd);
        }
    }

    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

// Started by the first call, which both benchmarks make before their timed loops, and shared by
// them until the process exits.
TKeepAliveServer& Server() {
    static TKeepAliveServer server;
    return server;
}

void BM_IdHTTP_KeepAliveGets(benchmark::State& state) {
    // Made outside the loop, so that one client object serves all the batches.
    TIdHTTP http;
    http.Request.UserAgent = QString::fromLatin1(kUserAgent);
    const QString url = QString::fromStdString(Server().Url());
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            benchmark::DoNotOptimize(http.Get(url));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
// Wall-clock time, because waiting on the socket and the server thread's work do not show in this
// thread's CPU time.
BENCHMARK(BM_IdHTTP_KeepAliveGets)->Unit(benchmark::kMillisecond)->UseRealTime();

// May be called several times for one reply, hence the append. Returning anything but the full
// byte count would make libcurl fail the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void BM_Curl_KeepAliveGets(benchmark::State& state) {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(
        headers, "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    headers = curl_slist_append(headers, "Accept-Encoding: identity");
    std::string body;
    const std::string url = Server().Url();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    // libcurl keeps the pointer and does not copy the list, so it is freed only after the last
    // transfer.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            // CollectBody only appends, so without this the replies would pile up in one string.
            body.clear();
            if (curl_easy_perform(handle) != CURLE_OK) {
                state.SkipWithError("curl request failed");
                break;
            }
            benchmark::DoNotOptimize(body);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
}
BENCHMARK(BM_Curl_KeepAliveGets)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Runs while the process has no server thread yet: that one starts with the first benchmark.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto* ours = reporter.Find("BM_IdHTTP_KeepAliveGets");
    const auto* curl = reporter.Find("BM_Curl_KeepAliveGets");
    // Either result can be missing, for example when a filter on the command line leaves one
    // benchmark out.
    if (ours && curl) {
        std::printf("per request: ours %.1f us, libcurl %.1f us\n", ours->real * 1000.0 / kRequests,
                    curl->real * 1000.0 / kRequests);
    }
    reporter.PrintRatio("BM_IdHTTP_KeepAliveGets", "BM_Curl_KeepAliveGets");
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
