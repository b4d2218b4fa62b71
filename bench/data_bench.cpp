// The job table and its grid at a million rows, each against an anchor
// measured in the same run:
//  - filling the table (Append, four field writes, Post per row, views
//    suspended) against a plain std::vector of four std::optional<QString>;
//  - a grid bound to that table shown and scrolled to its last row, against
//    a bare QTableView on a minimal model over the same strings;
//  - a load whose first element has 10,000 or 100,000 members, by the search
//    window's loader into the job table and by the direct loader into a table
//    without fields, against a plain QHash insert of the same member names;
//  - that direct table of 100,000 fields shown in a grid, against a bare
//    QTableView over a model of as many columns at the header's default
//    size.
// The ratios are printed after the runs (bench/RatioReporter.h). Run from
// build/default/bench/.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QTableView>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "jobs/CustomJSONDataSetAdapter.h"
#include "jobs/JobTable.h"
#include "platform/data/DataSource.h"
#include "platform/json/JSONValue.h"
#include "platform/widgets/DBGrid.h"

namespace {

constexpr int kRows = 1'000'000;

// The strings a load would copy out of the parsed reply: built once, so
// both sides pay only for storing them.
struct Jobs {
    std::vector<QString> ids;
    std::vector<QString> phones;
    std::vector<QString> messages;
    std::vector<QString> statuses;

    Jobs() {
        ids.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            ids.push_back(QString::number(100000 + i));
        }
        for (int i = 0; i < 1000; ++i) {
            phones.push_back(QStringLiteral("+55 11 9%1").arg(10000000 + i * 7919));
        }
        for (int i = 0; i < 100; ++i) {
            messages.push_back(QStringLiteral("Mensagem de teste numero %1 para o cliente").arg(i));
        }
        for (const char* s : {"0", "1", "2"}) {
            statuses.push_back(QString::fromLatin1(s));
        }
    }
    const QString& Phone(int i) const {
        return phones[static_cast<std::size_t>(i) % phones.size()];
    }
    const QString& Message(int i) const {
        return messages[static_cast<std::size_t>(i) % messages.size()];
    }
    const QString& Status(int i) const {
        return statuses[static_cast<std::size_t>(i) % statuses.size()];
    }
};

const Jobs& TheJobs() {
    static const Jobs jobs;
    return jobs;
}

using AnchorRow = std::array<std::optional<QString>, 4>;

void FillTable(TFDMemTable& table) {
    const Jobs& jobs = TheJobs();
    table.Close();
    table.DisableControls();
    table.Open();
    TField* id = table.Fields()[0];
    TField* phone = table.Fields()[1];
    TField* message = table.Fields()[2];
    TField* status = table.Fields()[3];
    for (int i = 0; i < kRows; ++i) {
        table.Append();
        id->SetAsString(jobs.ids[static_cast<std::size_t>(i)]);
        phone->SetAsString(jobs.Phone(i));
        message->SetAsString(jobs.Message(i));
        status->SetAsString(jobs.Status(i));
        table.Post();
    }
    table.First();
    table.EnableControls();
}

void DefineJobs(TFDMemTable& table) {
    DefineJobTable(table);
}

void BM_TableFill(benchmark::State& state) {
    TheJobs();
    for (auto _ : state) {
        TFDMemTable table;
        DefineJobs(table);
        TDataSource source;
        source.SetDataSet(&table);
        FillTable(table);
        benchmark::DoNotOptimize(table.RecordCount());
        state.PauseTiming();
        table.Close();
        state.ResumeTiming();
    }
}

void BM_TableFillAnchor(benchmark::State& state) {
    const Jobs& jobs = TheJobs();
    for (auto _ : state) {
        std::vector<AnchorRow> rows;
        for (int i = 0; i < kRows; ++i) {
            rows.push_back({jobs.ids[static_cast<std::size_t>(i)], jobs.Phone(i), jobs.Message(i),
                            jobs.Status(i)});
        }
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        rows = {};
        state.ResumeTiming();
    }
}

// The smallest model a bare view needs: fixed shape, text out of a vector.
class AnchorModel : public QAbstractTableModel {
  public:
    explicit AnchorModel(const std::vector<AnchorRow>& rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return QVariant();
        }
        const auto& cell =
            rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
        return cell ? *cell : QString();
    }

  private:
    const std::vector<AnchorRow>& rows_;
};

void ShowAndPaint(QWidget& view) {
    view.resize(707, 173);
    view.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(view.grab());
}

bool ShowsLastRow(const QTableView& view) {
    const QModelIndex current = view.currentIndex();
    const QRect cell = view.visualRect(current);
    return current.row() == kRows - 1 && cell.top() >= 0 &&
           cell.bottom() <= view.viewport()->rect().bottom();
}

void BM_GridShowAndScroll(benchmark::State& state) {
    TFDMemTable table;
    DefineJobs(table);
    TDataSource source;
    source.SetDataSet(&table);
    FillTable(table);
    for (auto _ : state) {
        TDBGrid grid;
        grid.SetDataSource(&source);
        ShowAndPaint(grid);
        table.Last();
        benchmark::DoNotOptimize(grid.grab());
        state.PauseTiming();
        if (!ShowsLastRow(grid)) {
            state.SkipWithError("the grid did not scroll to the last row");
            break;
        }
        grid.SetDataSource(nullptr);
        table.First();
        state.ResumeTiming();
    }
}

void BM_GridShowAndScrollAnchor(benchmark::State& state) {
    const Jobs& jobs = TheJobs();
    std::vector<AnchorRow> rows;
    for (int i = 0; i < kRows; ++i) {
        rows.push_back({jobs.ids[static_cast<std::size_t>(i)], jobs.Phone(i), jobs.Message(i),
                        jobs.Status(i)});
    }
    AnchorModel model(rows);
    for (auto _ : state) {
        QTableView view;
        view.setModel(&model);
        ShowAndPaint(view);
        const QModelIndex last = model.index(kRows - 1, 0);
        view.setCurrentIndex(last);
        view.scrollTo(last);
        benchmark::DoNotOptimize(view.grab());
        state.PauseTiming();
        if (!ShowsLastRow(view)) {
            state.SkipWithError("the view did not scroll to the last row");
            break;
        }
        state.ResumeTiming();
    }
}

// A reply of one job whose object has `members` members: every member becomes
// a field, so the load is all field discovery and table definition.
struct WideElement {
    std::vector<QString> names;
    std::unique_ptr<TJSONValue> array;

    explicit WideElement(int members) {
        QString text = QStringLiteral("[{");
        for (int i = 0; i < members; ++i) {
            names.push_back(QStringLiteral("Member%1").arg(i, 6, 10, QLatin1Char('0')));
            text += (i > 0 ? QStringLiteral(",\"") : QStringLiteral("\"")) + names.back() +
                    QStringLiteral("\":\"v\"");
        }
        text += QStringLiteral("}]");
        array = ParseJSONValue(text);
    }
};

const WideElement& TheWideElement(int members) {
    static std::map<int, std::unique_ptr<WideElement>> built;
    auto& slot = built[members];
    if (!slot) {
        slot = std::make_unique<WideElement>(members);
    }
    return *slot;
}

// The search window's loader: objects unfold without limit.
class UnlimitedLoader : public TCustomJSONDataSetAdapter {
  protected:
    int Depth() const override { return std::numeric_limits<int>::max(); }
};

template <class Loader, void (*Define)(TFDMemTable&)>
void LoadWideElement(benchmark::State& state, int expectedDefs) {
    const int members = static_cast<int>(state.range(0));
    const WideElement& wide = TheWideElement(members);
    if (!wide.array) {
        state.SkipWithError("the wide element did not parse");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<TFDMemTable>();
        Define(*table);
        Loader loader;
        loader.SetDataset(table.get());
        state.ResumeTiming();
        loader.UpdateDataSet(*wide.array);
        state.PauseTiming();
        if (table->FieldDefs().Count() != members + expectedDefs || table->RecordCount() != 1) {
            state.SkipWithError("the load did not define one column per member");
            break;
        }
        table.reset();
        state.ResumeTiming();
    }
}

void DefineJobTableOnly(TFDMemTable& table) {
    DefineJobTable(table);
}

void BM_WideElementJobTable(benchmark::State& state) {
    // The four job fields the element lacks are appended to its members.
    LoadWideElement<UnlimitedLoader, DefineJobTableOnly>(state, 4);
}

void BM_WideElementDirect(benchmark::State& state) {
    LoadWideElement<TCustomJSONDataSetAdapter, DefineDirectTable>(state, 0);
}

// The direct table after a load of the wide element: one field per member.
void BM_WideGridShow(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    const WideElement& wide = TheWideElement(members);
    if (!wide.array) {
        state.SkipWithError("the wide element did not parse");
        return;
    }
    TFDMemTable table;
    DefineDirectTable(table);
    TCustomJSONDataSetAdapter loader;
    loader.SetDataset(&table);
    loader.UpdateDataSet(*wide.array);
    TDataSource source;
    source.SetDataSet(&table);
    for (auto _ : state) {
        TDBGrid grid;
        grid.SetDataSource(&source);
        ShowAndPaint(grid);
        state.PauseTiming();
        if (grid.model()->columnCount() != members) {
            state.SkipWithError("the grid did not show one column per field");
            break;
        }
        grid.SetDataSource(nullptr);
        state.ResumeTiming();
    }
}

// As many columns, titled by the member names, one row of text.
class WideAnchorModel : public QAbstractTableModel {
  public:
    explicit WideAnchorModel(const std::vector<QString>& names) : names_(names) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(names_.size());
    }
    QVariant data(const QModelIndex&, int role) const override {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("v")) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
            return QVariant();
        }
        return names_[static_cast<std::size_t>(section)];
    }

  private:
    const std::vector<QString>& names_;
};

void BM_WideGridShowAnchor(benchmark::State& state) {
    const WideElement& wide = TheWideElement(static_cast<int>(state.range(0)));
    WideAnchorModel model(wide.names);
    for (auto _ : state) {
        QTableView view;
        view.setModel(&model);
        ShowAndPaint(view);
        benchmark::DoNotOptimize(view.horizontalHeader()->length());
    }
}

void BM_WideElementAnchor(benchmark::State& state) {
    const WideElement& wide = TheWideElement(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QHash<QString, int> index;
        for (std::size_t i = 0; i < wide.names.size(); ++i) {
            index.insert(wide.names[i], static_cast<int>(i));
        }
        benchmark::DoNotOptimize(index.size());
        state.PauseTiming();
        index = {};
        state.ResumeTiming();
    }
}

BENCHMARK(BM_TableFillAnchor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TableFill)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GridShowAndScrollAnchor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GridShowAndScroll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WideElementAnchor)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_WideElementJobTable)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_WideElementDirect)->Unit(benchmark::kMillisecond)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_WideGridShowAnchor)->Unit(benchmark::kMillisecond)->Arg(100'000);
BENCHMARK(BM_WideGridShow)->Unit(benchmark::kMillisecond)->Arg(100'000);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_TableFill", "BM_TableFillAnchor");
    reporter.PrintRatio("BM_GridShowAndScroll", "BM_GridShowAndScrollAnchor");
    for (const char* members : {"/10000", "/100000"}) {
        const std::string anchor = std::string("BM_WideElementAnchor") + members;
        reporter.PrintRatio(std::string("BM_WideElementJobTable") + members, anchor);
        reporter.PrintRatio(std::string("BM_WideElementDirect") + members, anchor);
    }
    reporter.PrintRatio("BM_WideGridShow/100000", "BM_WideGridShowAnchor/100000");
    benchmark::Shutdown();
    return 0;
}
