// One sequence started and finished every frame: in steady state neither the sequence pool
// nor the frame itself should touch the heap.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/content/scenefile.h"

namespace {

std::atomic<long> g_news{0};

}  // namespace

// Replaces the global operator for the whole program, so engine and library allocations count too.
// A size of 0 asks for 1 byte, because malloc(0) may return null, which would look like a failure
// here.
void* operator new(std::size_t size) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator above came from malloc, so both forms of delete must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace ws;

class Blinker : public Component {
public:
    long finished = 0;
    void update() override { startSequence(blink()); }

private:
    // Suspends once and finishes on a later frame, so a sequence begun in one update is still
    // alive when that update returns.
    Sequence blink() {
        co_await nextFrame();
        ++finished;
    }
};

void BM_SequencePerFrame(benchmark::State& state) {
    auto content = std::filesystem::temp_directory_path() / "ws_bench_core_content";
    Engine engine(EngineConfig{content, {}, true});
    engine.addModule(contentModule());
    engine.log().setEchoToStderr(false);
    engine.registry().add<Blinker>("Blinker");
    if (!engine.loadSceneFromText("Bench", R"({"objects": [{"name": "B", "components": [{"class": "Blinker"}]}]})")) {
        state.SkipWithError("bench scene does not load");
        return;
    }
    for (int i = 0; i < 200; ++i) engine.step(1.0f / 60);  // warm the pool and the lists

    // Taken after the warm-up, so the counter reports only pool growth during the measured frames.
    const std::size_t pool0 = seqpool::systemAllocations();
    long news = 0;
    for (auto _ : state) {
        // Read right around the step, which keeps allocations made by the benchmark loop itself
        // out of the sum.
        long before = g_news.load(std::memory_order_relaxed);
        engine.step(1.0f / 60);
        news += g_news.load(std::memory_order_relaxed) - before;
    }
    const double n = double(state.iterations());
    state.counters["seqpoolSystemAllocationsPerFrame"] = double(seqpool::systemAllocations() - pool0) / n;
    state.counters["operatorNewPerFrame"] = double(news) / n;
    benchmark::DoNotOptimize(engine.scene()->find("B")->getComponent<Blinker>()->finished);
}
BENCHMARK(BM_SequencePerFrame);

}  // namespace

BENCHMARK_MAIN();
