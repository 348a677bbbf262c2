// The summaries the info line reads every 60 ms cost the same at a thousand events as at a million,
// and one append stays cheap even when the list grows: the chunked store never moves what it holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model/event.h"
#include "model/event_store.h"
#include "model/recording.h"

namespace quorvel {
namespace {

std::vector<Event> make_events(std::size_t n) {
    std::vector<Event> events;
    events.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        events.push_back(make_event(static_cast<double>(i) * 0.001, i % 2 ? Kind::left_up : Kind::left_down, 1, 2));
    return events;
}


void BM_EventStoreSummary(benchmark::State& state) {
    const EventStore store(make_events(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(store.summary());
}
BENCHMARK(BM_EventStoreSummary)->Arg(1000)->Arg(1000000);

// What the tick pays: the summary under the recording's lock.
void BM_RecordingSummary(benchmark::State& state) {
    const Recording r(make_events(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(r.summary());
}
BENCHMARK(BM_RecordingSummary)->Arg(1000)->Arg(1000000);

// The plain vector the chunked store is measured against.
struct VectorList {
    std::vector<Event> events;
    void append(const Event& e) { events.push_back(e); }
    std::size_t size() const { return events.size(); }
};

// What the hook pays: the chunked store behind the recording's lock.
struct LockedRecording {
    Recording recording;
    std::atomic<bool> open{true};
    void append(const Event& e) { recording.append_while(open, e); }
    std::size_t size() const { return recording.summary().events; }
};

// Appending to a list growing to a million events: the mean, and the worst single append, which
// is what the hook must never wait for.
template <class List>
void append_million(benchmark::State& state) {
    const Event e = make_event(1.0, Kind::left_down, 1, 2);
    std::int64_t worst = 0;
    for (auto _ : state) {
        List list;
        const auto start = std::chrono::steady_clock::now();
        auto before = start;
        for (int i = 0; i < 1000000; ++i) {
            list.append(e);
            const auto after = std::chrono::steady_clock::now();
            worst = std::max<std::int64_t>(
                worst, std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count());
            before = after;
        }
        state.SetIterationTime(std::chrono::duration<double>(before - start).count());
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    state.counters["worst_append_us"] = static_cast<double>(worst) / 1000.0;
}
void BM_VectorAppendMillion(benchmark::State& state) { append_million<VectorList>(state); }
void BM_EventStoreAppendMillion(benchmark::State& state) { append_million<EventStore>(state); }
void BM_RecordingAppendMillion(benchmark::State& state) { append_million<LockedRecording>(state); }
BENCHMARK(BM_VectorAppendMillion)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventStoreAppendMillion)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordingAppendMillion)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Prints the ratios that tell constant time after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            _times[run.benchmark_name()] = run.GetAdjustedCPUTime();
            if (run.counters.count("worst_append_us"))
                _worst[run.benchmark_name()] = run.counters.at("worst_append_us");
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSummary cost at 1 M events / at 1 k events (about 1 means constant time):\n");
        for (const char* name : {"BM_EventStoreSummary", "BM_RecordingSummary"}) {
            const double small = _times[std::string(name) + "/1000"];
            const double large = _times[std::string(name) + "/1000000"];
            std::printf("  %-22s %7.2f ns / %7.2f ns = %.2f\n", name, large, small,
                        small > 0 ? large / small : 0.0);
        }
        const double vec = _worst["BM_VectorAppendMillion/iterations:5/manual_time"];
        const double chunked = _worst["BM_EventStoreAppendMillion/iterations:5/manual_time"];
        const double locked = _worst["BM_RecordingAppendMillion/iterations:5/manual_time"];
        std::printf(
            "Worst single append while growing to 1 M: vector %.1f us, chunked %.1f us (ratio %.1f), "
            "chunked behind the recording's lock %.1f us\n",
            vec, chunked, chunked > 0 ? vec / chunked : 0.0, locked);
    }

private:
    std::map<std::string, double> _times;
    std::map<std::string, double> _worst;
};

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    quorvel::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
