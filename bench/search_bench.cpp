// The main window's search from the click to the rows shown, on a reply of
// 100,000 jobs (about 18 MB) served on loopback, next to an anchor pipeline
// measured in the same run:
//
//   Ours_SearchClick     a click on "Pesquisar" of the real window: the GET,
//                        decoding, parsing, the root element, the adapter's
//                        copy, the load into the job table, and a repaint of
//                        the grid;
//   Ours_SearchSteps     the same road taken one step at a time, each step's
//                        mean time reported as a counter (ms);
//   Anchor_Pipeline      libcurl into a std::string, RapidJSON on the bytes,
//                        one QString per job string into rows, a minimal
//                        table model, and a repaint of its view.
//
// Both views are 707 x 173 pixels and show the same cells: the anchor's
// columns and rows take the widths and height of our grid's. Left at
// QTableView's defaults (100-pixel columns, rows sized for the style) the
// anchor showed five rows and a dozen characters of each column, a quarter
// of the text our grid paints. How it draws a cell (word wrap, elision) is
// its own. --anchor-cells=own leaves its defaults, for the figures of
// earlier runs. (The peak memory runs below leave them too: a window of ours
// would count in the anchor's peak.)
//
// Peak memory of a 1,000,000-job search is measured in a process of its own
// per pipeline, with the server in a forked child that is not counted:
//
//   /usr/bin/time -v build/default/bench/search_bench --memory=ours
//   /usr/bin/time -v build/default/bench/search_bench --memory=anchor
//
// (--jobs=N changes the size.) Each prints its own peak resident size too.
//
//   Interleaved          both in turns in one loop, with the ratios of their
//                        mean wall-clock and thread CPU times: the figure to
//                        quote on a shared machine.
//
// A fixed number of searches of one pipeline, for an instruction profile
// that does not depend on the machine's load (only the searches are
// collected):
//
//   valgrind --tool=callgrind --instr-atstart=no
//     build/default/bench/search_bench --searches=1000 --jobs=10 [--pipeline=anchor]
//   (one command line)
//
// Run: build/default/bench/search_bench [--jobs=N]   (100,000 jobs unless N)
// bench/search-table runs both at 10 to 1,000,000 jobs and prints a table.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <rapidjson/document.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/JobReplies.h"
#include "bench/RatioReporter.h"
#include "forms/Pesquisar.h"
#include "jobs/CustomJSONDataSetAdapter.h"
#include "platform/data/FDMemTable.h"
#include "platform/json/JSONValue.h"
#include "platform/rest/RESTClient.h"
#include "platform/rest/RESTResponse.h"
#include "platform/widgets/DBGrid.h"
#include "service/JobService.h"
#include "tests/support/ScriptedServer.h"

namespace {

// The size of the reply in jobs; --jobs sets it.
int replyJobs = 100'000;

// Whether the anchor's view shows our grid's cells; --anchor-cells=own
// clears it.
bool anchorShowsOurCells = true;

// ---------------------------------------------------------------------------
// The reply: job members as the service sends them, messages of 40 to 160
// characters with about one letter in ten outside ASCII, a few escapes and
// emoji.

QByteArray MakeBody(int jobs) {
    const std::string body = JobReplyJson(jobs);
    return QByteArray(body.data(), static_cast<qsizetype>(body.size()));
}

QByteArray MakeReply(int jobs) {
    return ScriptedServer::Response(200, "OK", MakeBody(jobs),
                                    {"Content-Type: application/json; charset=utf-8"});
}

const QByteArray& Reply() {
    static const QByteArray reply = MakeReply(replyJobs);
    return reply;
}

// ---------------------------------------------------------------------------
// The anchor: libcurl, RapidJSON, QStrings, a custom model

using JobRow = std::array<QString, 4>;

class RowsModel : public QAbstractTableModel {
  public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 4;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return QVariant();
        }
        return rows_[index.row()][index.column()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const titles[] = {"idjob", "telefone", "mensagem", "status"};
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
            return QVariant();
        }
        return QString::fromLatin1(titles[section]);
    }
    void Replace(std::vector<JobRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }

  private:
    std::vector<JobRow> rows_;
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

size_t ReserveBody(char* data, size_t size, size_t count, void* user) {
    const size_t total = size * count;
    if (total > 15 && strncasecmp(data, "Content-Length:", 15) == 0) {
        static_cast<std::string*>(user)->reserve(std::strtoull(data + 15, nullptr, 10));
    }
    return total;
}

struct Anchor {
    Anchor() : easy(curl_easy_init()) {
        view.setModel(&model);
        view.resize(707, 173);
        view.show();
    }
    ~Anchor() { curl_easy_cleanup(easy); }

    void Search(const std::string& url) {
        std::string body;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CollectBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReserveBody);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &body);
        if (curl_easy_perform(easy) != CURLE_OK) {
            throw std::runtime_error("anchor: transfer failed");
        }
        std::vector<JobRow> rows;
        {
            rapidjson::Document document;
            document.Parse(body.data(), body.size());
            body = std::string();
            if (document.HasParseError() || !document.IsObject() || !document.HasMember("rs")) {
                throw std::runtime_error("anchor: reply rejected");
            }
            static const char* const names[] = {"idjob", "telefone", "mensagem", "status"};
            const auto& jobs = document["rs"];
            rows.reserve(jobs.Size());
            for (const auto& job : jobs.GetArray()) {
                JobRow row;
                for (int c = 0; c < 4; ++c) {
                    const auto member = job.FindMember(names[c]);
                    if (member != job.MemberEnd() && member->value.IsString()) {
                        row[c] = QString::fromUtf8(member->value.GetString(),
                                                   member->value.GetStringLength());
                    }
                }
                rows.push_back(std::move(row));
            }
        }
        model.Replace(std::move(rows));
        view.viewport()->repaint();
    }

    CURL* easy;
    RowsModel model;
    QTableView view;
};

// ---------------------------------------------------------------------------
// Ours: the real window

// Page faults of this process so far: fresh memory touched. On a virtual
// machine each one is expensive, so they explain much of a step's time.
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Both pipelines paint into a window that is on screen: a repaint of a
// window that was shown but never exposed draws nothing, and would leave the
// painting out of one side's figure.
void WaitExposed(QWidget& window) {
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "search_bench: a window was never exposed\n");
        std::exit(1);
    }
}

struct Window {
    explicit Window(const QString& host) {
        TJobService::SetHost(host);
        form = std::make_unique<TfrmPesquisar>();
        form->show();
        WaitExposed(*form);
        form->edTelefone->setText(QStringLiteral("5511"));
    }
    void Search() {
        QTest::mouseClick(form->btPesquisar, Qt::LeftButton);
        form->DBGrid1->viewport()->repaint();
    }
    std::unique_ptr<TfrmPesquisar> form;
};

int RowsShown(const TfrmPesquisar& form) {
    return form.DBGrid1->model()->rowCount();
}

// Gives the anchor's view the column widths and row height of our grid
// after one search of the same reply, so that both paint the same cells.
void ShowOurCells(Anchor& anchor, ScriptedServer& server) {
    if (!anchorShowsOurCells) {
        return;
    }
    Window window(server.Host());
    server.Enqueue(Reply());
    window.Search();
    const TDBGrid& grid = *window.form->DBGrid1;
    const QHeaderView& columns = *grid.horizontalHeader();
    for (int column = 0; column < columns.count(); ++column) {
        anchor.view.horizontalHeader()->resizeSection(column, columns.sectionSize(column));
    }
    QHeaderView& rows = *anchor.view.verticalHeader();
    // The style's minimum (18 pixels with Fusion) would hold the default
    // row height above our grid's.
    rows.setMinimumSectionSize(0);
    rows.setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
}

void Ours_SearchClick(benchmark::State& state) {
    Reply();  // made before any timing
    ScriptedServer server;
    Window window(server.Host());
    const long faults = MinorFaults();
    for (auto _ : state) {
        server.Enqueue(Reply());
        window.Search();
    }
    state.counters["faults"] =
        static_cast<double>(MinorFaults() - faults) / static_cast<double>(state.iterations());
    if (RowsShown(*window.form) != replyJobs) {
        state.SkipWithError("rows missing");
    }
    state.SetBytesProcessed(state.iterations() * Reply().size());
}

void Ours_SearchSteps(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Reply();
    ScriptedServer server;
    Window window(server.Host());
    TfrmPesquisar& form = *window.form;
    THTTPGetOptions options;
    options.UserAgent = form.RESTClient1->UserAgent().toUtf8();
    options.Headers = {"Accept: " + form.RESTClient1->Accept().toUtf8(),
                       "Accept-Charset: " + form.RESTClient1->AcceptCharset().toUtf8()};
    // The adapter's load, on the window's own table and grid.
    TCustomJSONDataSetAdapter loader;
    loader.SetDataset(form.FDMemTable1);

    static const char* const steps[] = {"transfer", "record", "parsing", "root",
                                        "copy",     "load",   "view"};
    std::map<std::string, double> total;
    std::map<std::string, double> faults;
    for (auto _ : state) {
        server.Enqueue(Reply());
        auto mark = Clock::now();
        long faultMark = MinorFaults();
        const auto lap = [&](const char* step) {
            const auto now = Clock::now();
            total[step] += std::chrono::duration<double, std::milli>(now - mark).count();
            mark = now;
            const long faultsNow = MinorFaults();
            faults[step] += static_cast<double>(faultsNow - faultMark);
            faultMark = faultsNow;
        };
        THTTPReply reply = form.RESTClient1->Transport().Get(
            TJobService::ScriptAddress() + "?Telefone=5511", options);
        lap("transfer");
        // Held back: these steps run one by one here instead of through the
        // announcement.
        form.RESTResponse1->BeginUpdate();
        form.RESTResponse1->SetReply(std::move(reply), QStringLiteral("UTF-8"));
        lap("record");
        benchmark::DoNotOptimize(form.RESTResponse1->IsJSONContent());
        lap("parsing");
        const TJSONValue* value = form.RESTResponse1->JSONValue();
        lap("root");
        std::unique_ptr<TJSONValue> copy = value->Clone();
        lap("copy");
        loader.UpdateDataSet(*copy);
        lap("load");
        form.FDMemTable1->Open();
        form.DBGrid1->viewport()->repaint();
        lap("view");
        form.RESTResponse1->AbortUpdate();
    }
    if (RowsShown(form) != replyJobs) {
        state.SkipWithError("rows missing");
    }
    for (const char* step : steps) {
        state.counters[std::string(step) + "_ms"] =
            total[step] / static_cast<double>(state.iterations());
        state.counters[std::string(step) + "_kfaults"] =
            faults[step] / 1e3 / static_cast<double>(state.iterations());
    }
}

void Anchor_Pipeline(benchmark::State& state) {
    Reply();
    ScriptedServer server;
    Anchor anchor;
    WaitExposed(anchor.view);
    ShowOurCells(anchor, server);
    const std::string url = server.Url("/ws/sJobSMS.php?Telefone=5511").toStdString();
    const long faults = MinorFaults();
    for (auto _ : state) {
        server.Enqueue(Reply());
        anchor.Search(url);
    }
    state.counters["faults"] =
        static_cast<double>(MinorFaults() - faults) / static_cast<double>(state.iterations());
    if (anchor.model.rowCount() != replyJobs) {
        state.SkipWithError("rows missing");
    }
    state.SetBytesProcessed(state.iterations() * Reply().size());
}

// Both pipelines in turns, so that a load that comes and goes on a shared
// machine weighs on both alike; the counters are the mean wall-clock and
// thread CPU times of each, and their ratios.
double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void Interleaved(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Reply();
    ScriptedServer server;
    Window window(server.Host());
    Anchor anchor;
    WaitExposed(anchor.view);
    ShowOurCells(anchor, server);
    const std::string url = server.Url("/ws/sJobSMS.php?Telefone=5511").toStdString();
    double oursReal = 0, oursCpu = 0, anchorReal = 0, anchorCpu = 0;
    const auto measure = [](double& real, double& cpu, auto&& search) {
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        search();
        cpu += ThreadCpuMs() - cpuStart;
        real += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        server.Enqueue(Reply());
        measure(oursReal, oursCpu, [&] { window.Search(); });
        server.Enqueue(Reply());
        measure(anchorReal, anchorCpu, [&] { anchor.Search(url); });
    }
    if (RowsShown(*window.form) != replyJobs || anchor.model.rowCount() != replyJobs) {
        state.SkipWithError("rows missing");
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursReal / n;
    state.counters["anchor_ms"] = anchorReal / n;
    state.counters["ratio_real"] = oursReal / anchorReal;
    state.counters["ours_cpu_ms"] = oursCpu / n;
    state.counters["anchor_cpu_ms"] = anchorCpu / n;
    state.counters["ratio_cpu"] = oursCpu / anchorCpu;
}

BENCHMARK(Interleaved)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10);
BENCHMARK(Ours_SearchClick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(Anchor_Pipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(Ours_SearchSteps)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// ---------------------------------------------------------------------------
// Peak memory: one search in this process, the server in a forked child.

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Forks the server before anything else runs (no thread may exist at the
// fork): the child serves one reply of the given size and lives until this
// process closes the pipe. It is never waited for, so its memory counts
// neither here nor in /usr/bin/time's figure. Returns the server's port.
quint16 ForkServer(int jobs) {
    std::signal(SIGCHLD, SIG_IGN);
    int ports[2];
    int alive[2];
    if (pipe(ports) != 0 || pipe(alive) != 0) {
        return 0;
    }
    if (fork() == 0) {
        close(ports[0]);
        close(alive[1]);
        {
            ScriptedServer server;
            server.Enqueue(MakeReply(jobs));
            const quint16 port = server.Port();
            (void)!write(ports[1], &port, sizeof port);
            char end;
            (void)!read(alive[0], &end, 1);
        }
        _exit(0);
    }
    close(ports[1]);
    close(alive[0]);
    // alive[1] stays open until this process ends.
    quint16 port = 0;
    if (read(ports[0], &port, sizeof port) != sizeof port) {
        return 0;
    }
    close(ports[0]);
    return port;
}

int MeasureMemory(const std::string& pipeline, int jobs, quint16 port) {
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    int rows = 0;
    double ms = 0;
    const auto timed = [&ms](auto&& search) {
        const auto start = std::chrono::steady_clock::now();
        search();
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
    };
    if (pipeline == "ours") {
        Window window(host);
        timed([&] { window.Search(); });
        rows = RowsShown(*window.form);
    } else {
        Anchor anchor;
        WaitExposed(anchor.view);
        const std::string url = ("http://" + host + "/ws/sJobSMS.php?Telefone=5511").toStdString();
        timed([&] { anchor.Search(url); });
        rows = anchor.model.rowCount();
    }
    std::printf("%s, %d jobs: first search %.0f ms, peak resident size %ld KiB (%d rows shown)\n",
                pipeline.c_str(), jobs, ms, PeakResidentKiB(), rows);
    return rows == jobs ? 0 : 1;
}

// Searches of one pipeline in a row, instructions collected for those alone
// when run under callgrind.
int ProfileSearches(const std::string& pipeline, int searches) {
    Reply();
    ScriptedServer server;
    int rows = 0;
    const auto run = [&](auto&& search) {
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < searches; ++i) {
            server.Enqueue(Reply());
            search();
        }
        CALLGRIND_STOP_INSTRUMENTATION;
    };
    if (pipeline == "ours") {
        Window window(server.Host());
        run([&] { window.Search(); });
        rows = RowsShown(*window.form);
    } else {
        Anchor anchor;
        WaitExposed(anchor.view);
        ShowOurCells(anchor, server);
        const std::string url = server.Url("/ws/sJobSMS.php?Telefone=5511").toStdString();
        run([&] { anchor.Search(url); });
        rows = anchor.model.rowCount();
    }
    std::printf("%s: %d searches of %d jobs\n", pipeline.c_str(), searches, rows);
    return rows == replyJobs ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Loopback only: no proxy may stand in between.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        unsetenv(name);
    }
    std::string memory;
    std::string pipeline = "ours";
    int jobs = 0;
    int searches = 0;
    // Taken out of argv, so that the benchmark library sees only its own.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--memory=", 9) == 0) {
            memory = argv[i] + 9;
        } else if (std::strncmp(argv[i], "--jobs=", 7) == 0) {
            jobs = std::atoi(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--searches=", 11) == 0) {
            searches = std::atoi(argv[i] + 11);
        } else if (std::strncmp(argv[i], "--pipeline=", 11) == 0) {
            pipeline = argv[i] + 11;
        } else if (std::strcmp(argv[i], "--anchor-cells=own") == 0) {
            anchorShowsOurCells = false;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (jobs <= 0) {
        jobs = memory.empty() ? replyJobs : 1'000'000;
    }
    replyJobs = jobs;
    const quint16 memoryServer = memory.empty() ? 0 : ForkServer(jobs);
    if (!memory.empty() && memoryServer == 0) {
        return 1;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication application(argc, argv);
    if (!memory.empty()) {
        return MeasureMemory(memory, jobs, memoryServer);
    }
    if (searches > 0) {
        return ProfileSearches(pipeline, searches);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("Ours_SearchClick", "Anchor_Pipeline", std::to_string(replyJobs) + " jobs");
    if (const auto* interleaved = reporter.Find("Interleaved")) {
        // One line for bench/search-table to read.
        const std::map<std::string, double>& c = interleaved->counters;
        std::printf(
            "interleaved %d jobs: ours %.2f ms anchor %.2f ms ratio_real %.3f "
            "ours_cpu %.2f ms anchor_cpu %.2f ms ratio_cpu %.3f\n",
            replyJobs, c.at("ours_ms"), c.at("anchor_ms"), c.at("ratio_real"), c.at("ours_cpu_ms"),
            c.at("anchor_cpu_ms"), c.at("ratio_cpu"));
    }
    benchmark::Shutdown();
    return 0;
}
