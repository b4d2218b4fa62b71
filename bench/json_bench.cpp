// How fast and how compact the JSON reader is on job replies of 1,000,
// 100,000 and 1,000,000 jobs, next to two anchors measured in the same run:
//
//   Ours_ParseJSONValue   ParseJSONValue on the reply already decoded to a
//                         QString (decoding is not timed);
//   Ours_ParseJSONUtf8    ParseJSONUtf8 on the reply's UTF-8 bytes, as the
//                         main window reads a reply;
//   RapidJSON_QString     RapidJSON parsing the UTF-8 bytes, then every
//                         string, member names included, made into a QString
//                         (each one dropped right away, the cheapest form of
//                         this anchor);
//   Simdjson_DOM          simdjson's DOM on the padded UTF-8 bytes, with the
//                         parser reused between iterations (no QStrings).
//
// In these steady runs each reader reuses the memory the previous iteration
// released. Cold_* repeat the first two with all released memory handed back
// to the system before every parse.
//
// Memory_* runs once per size and reports the peak of what the C allocator
// held during the parse (peak_x) and what the tree holds afterwards (held_x),
// both as multiples of the reply's UTF-8 size. Every allocation counts, Qt's
// and the libraries' too: malloc and friends are wrapped below.
//
// At the end the ratios ours / anchor are printed per size, by wall-clock and
// by CPU time (the CPU figure is the steadier one on a shared machine).
//
// Run: build/default/bench/json_bench   (--benchmark_filter=/100000 for one size)
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <QString>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "bench/JobReplies.h"
#include "bench/RatioReporter.h"
#include "platform/json/JSONSpareStorage.h"
#include "platform/json/JSONValue.h"

// ---------------------------------------------------------------------------
// Allocation accounting

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t align, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void Counted(void* block) {
    if (block == nullptr) {
        return;
    }
    const auto size = static_cast<long long>(malloc_usable_size(block));
    const long long now = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
    long long peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void Uncounted(void* block) {
    if (block != nullptr) {
        liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(block)),
                            std::memory_order_relaxed);
    }
}

}  // namespace

extern "C" {
void* malloc(size_t size) noexcept {
    void* block = __libc_malloc(size);
    Counted(block);
    return block;
}
void* calloc(size_t count, size_t size) noexcept {
    void* block = __libc_calloc(count, size);
    Counted(block);
    return block;
}
void* realloc(void* block, size_t size) noexcept {
    const long long before =
        block != nullptr ? static_cast<long long>(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved != nullptr || size == 0) {
        liveBytes.fetch_sub(before, std::memory_order_relaxed);
        Counted(moved);
    }
    return moved;
}
void free(void* block) noexcept {
    Uncounted(block);
    __libc_free(block);
}
void* memalign(size_t align, size_t size) noexcept {
    void* block = __libc_memalign(align, size);
    Counted(block);
    return block;
}
void* aligned_alloc(size_t align, size_t size) noexcept {
    return memalign(align, size);
}
int posix_memalign(void** out, size_t align, size_t size) noexcept {
    void* block = memalign(align, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *out = block;
    return 0;
}
}

namespace {

// ---------------------------------------------------------------------------
// Replies

struct Reply {
    std::string utf8;
    QString text;
    simdjson::padded_string padded;
};

const Reply& ReplyOf(int jobs) {
    static std::map<int, std::unique_ptr<Reply>> replies;
    auto& reply = replies[jobs];
    if (!reply) {
        std::string utf8 = JobReplyJson(jobs);
        QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        simdjson::padded_string padded(utf8);
        reply.reset(new Reply{std::move(utf8), std::move(text), std::move(padded)});
    }
    return *reply;
}

// ---------------------------------------------------------------------------
// Readers

template <typename Value>
void ToQStrings(const Value& value) {
    if (value.IsString()) {
        QString text = QString::fromUtf8(value.GetString(), value.GetStringLength());
        benchmark::DoNotOptimize(text.constData());
    } else if (value.IsObject()) {
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
            ToQStrings(member->name);
            ToQStrings(member->value);
        }
    } else if (value.IsArray()) {
        for (const auto& element : value.GetArray()) {
            ToQStrings(element);
        }
    }
}

void Ours_ParseJSONValue(benchmark::State& state) {
    const Reply& reply = ReplyOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto value = ParseJSONValue(reply.text);
        if (!value) {
            state.SkipWithError("reply rejected");
            break;
        }
        benchmark::DoNotOptimize(value.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.utf8.size()));
}

void Ours_ParseJSONUtf8(benchmark::State& state) {
    const Reply& reply = ReplyOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto value = ParseJSONUtf8(reply.utf8);
        if (!value) {
            state.SkipWithError("reply rejected");
            break;
        }
        benchmark::DoNotOptimize(value.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.utf8.size()));
}

void RapidJSON_QString(benchmark::State& state) {
    const Reply& reply = ReplyOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(reply.utf8.data(), reply.utf8.size());
        if (document.HasParseError()) {
            state.SkipWithError("reply rejected");
            break;
        }
        ToQStrings(document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.utf8.size()));
}

void Simdjson_DOM(benchmark::State& state) {
    const Reply& reply = ReplyOf(static_cast<int>(state.range(0)));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element document;
        if (parser.parse(reply.padded).get(document) != simdjson::SUCCESS) {
            state.SkipWithError("reply rejected");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.utf8.size()));
}

// Ours with the pool of spare chunks switched off: the chunks a released tree
// leaves go back to the allocator at once, as they would without the pool.
// Against Ours_ParseJSONValue, what the pool is worth.
void NoPool_Ours_ParseJSONValue(benchmark::State& state) {
    const Reply& reply = ReplyOf(static_cast<int>(state.range(0)));
    DropSpareJSONStorage();
    for (auto _ : state) {
        auto value = ParseJSONValue(reply.text);
        benchmark::DoNotOptimize(value.get());
        value.reset();
        DropSpareJSONStorage();
    }
}

// The same two readers with every byte of released memory handed back to
// the system before each parse (our kept chunks and the C allocator's free
// memory alike), so that each parse has to fault its memory in afresh, as
// the first reply after a quiet spell would.
void ColdStart(benchmark::State& state) {
    state.PauseTiming();
    DropSpareJSONStorage();
    malloc_trim(0);
    state.ResumeTiming();
}

void Cold_Ours_ParseJSONValue(benchmark::State& state) {
    const Reply& reply = ReplyOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ColdStart(state);
        auto value = ParseJSONValue(reply.text);
        benchmark::DoNotOptimize(value.get());
    }
}

void Cold_RapidJSON_QString(benchmark::State& state) {
    const Reply& reply = ReplyOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ColdStart(state);
        rapidjson::Document document;
        document.Parse(reply.utf8.data(), reply.utf8.size());
        ToQStrings(document);
    }
}

// Peak and held bytes of one parse, as multiples of the reply's UTF-8 size.
template <typename Parse>
void MeasureMemory(benchmark::State& state, Parse parse) {
    const Reply& reply = ReplyOf(static_cast<int>(state.range(0)));
    double peak = 0;
    double held = 0;
    for (auto _ : state) {
        const long long before = liveBytes.load();
        peakBytes.store(before);
        auto tree = parse(reply);
        peak = static_cast<double>(peakBytes.load() - before);
        held = static_cast<double>(liveBytes.load() - before);
        benchmark::DoNotOptimize(tree.get());
    }
    const auto bytes = static_cast<double>(reply.utf8.size());
    state.counters["reply_MB"] = bytes / 1e6;
    state.counters["peak_x"] = peak / bytes;
    state.counters["held_x"] = held / bytes;
}

void Memory_Ours(benchmark::State& state) {
    // Chunks kept from earlier parses would hide part of the tree.
    DropSpareJSONStorage();
    MeasureMemory(state, [](const Reply& reply) { return ParseJSONValue(reply.text); });
}

void Memory_RapidJSON_UTF8(benchmark::State& state) {
    MeasureMemory(state, [](const Reply& reply) {
        auto document = std::make_unique<rapidjson::Document>();
        document->Parse(reply.utf8.data(), reply.utf8.size());
        return document;
    });
}

void Memory_RapidJSON_UTF16(benchmark::State& state) {
    using Utf16Document = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;
    MeasureMemory(state, [](const Reply& reply) {
        auto document = std::make_unique<Utf16Document>();
        document->Parse<rapidjson::kParseDefaultFlags, rapidjson::UTF8<>>(reply.utf8.data(),
                                                                          reply.utf8.size());
        return document;
    });
}

constexpr int kSizes[] = {1000, 100000, 1000000};

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (int jobs : kSizes) {
        benchmark->Arg(jobs);
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(Ours_ParseJSONValue)->Apply(Sizes);
BENCHMARK(Ours_ParseJSONUtf8)->Apply(Sizes);
BENCHMARK(RapidJSON_QString)->Apply(Sizes);
BENCHMARK(Simdjson_DOM)->Apply(Sizes);
BENCHMARK(NoPool_Ours_ParseJSONValue)->Apply(Sizes);
BENCHMARK(Cold_Ours_ParseJSONValue)->Apply(Sizes);
BENCHMARK(Cold_RapidJSON_QString)->Apply(Sizes);
BENCHMARK(Memory_Ours)->Apply(Sizes)->Iterations(1);
BENCHMARK(Memory_RapidJSON_UTF8)->Apply(Sizes)->Iterations(1);
BENCHMARK(Memory_RapidJSON_UTF16)->Apply(Sizes)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int jobs : kSizes) {
        const std::string size = "/" + std::to_string(jobs);
        reporter.PrintRatio("Ours_ParseJSONValue" + size, "RapidJSON_QString" + size);
        reporter.PrintRatio("Ours_ParseJSONValue" + size, "Simdjson_DOM" + size);
        reporter.PrintRatio("Cold_Ours_ParseJSONValue" + size, "Cold_RapidJSON_QString" + size);
        reporter.PrintRatio("Ours_ParseJSONValue" + size, "NoPool_Ours_ParseJSONValue" + size);
    }
    benchmark::Shutdown();
    return 0;
}
