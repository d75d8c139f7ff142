// The cost of one edit of a large chain: a property edit of one child followed by undo and redo, against
// a plain copy of an array of as many pointers as the chain has children; and the memory one history
// state adds. The chain is generated: 10,000 children of 60 keys, with multi-line notes and program and
// frequency lists of 50 entries each.
//
// Every state stays in memory until the document is freed, so each edit writes into memory the process
// has never touched. On hosts where a first touch of a page is dear (virtual machines), that cost
// swamps the library's own work; the heap is therefore touched once before the runs, unless the
// program is started with --cold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "doc_internal.h"

namespace {

constexpr int CHILDREN = 10000;
constexpr int LIST_ENTRIES = 50;

std::string child_block(int i)
{
    std::string b = "\"[Preset]\"\r\n";
    auto rec = [&](const std::string &key, const std::string &value) { b += "\"" + key + "=" + value + "\"\r\n"; };
    rec("PresetName", "Child preset " + std::to_string(i));
    for (int line = 0; line < 3; line++)
        rec("Preset_Notes", "Notes line " + std::to_string(line) + " of child " + std::to_string(i));
    rec("Out1_Amplitude", std::to_string(1 + i % 19));
    rec("Out2_Amplitude", std::to_string(1 + i % 17));
    rec("Duty_Cycle", std::to_string(10 + i % 80));
    rec("Repeat_Sequence", "1");
    rec("Frequency_Limit_Harmonic_Type", "8x");
    rec("Amplitude_Wobble_Type", "Disabled");
    rec("Frequency_Wobble_Type", "Disabled");
    rec("Harmonic_Wobble", "None");
    // Further settings up to 60 keys in all.
    for (int k = 0; k < 48; k++)
        rec("Setting_" + std::to_string(k), std::to_string((i * 7 + k) % 1000));
    for (int e = 0; e < LIST_ENTRIES; e++)
        rec("Loaded_Programs", "Program " + std::to_string((i + e) % 400));
    for (int e = 0; e < LIST_ENTRIES; e++)
        rec("Loaded_Frequencies", std::to_string(100 + (i * 13 + e * 7) % 9000) + "=180");
    return b + "\"[/Preset]\"\r\n";
}

// Writes the chain once per run and answers its path.
const std::string &chain_file()
{
    static std::string path;
    if (path.empty()) {
        char dir[] = "/tmp/doc_bench_XXXXXX";
        if (!mkdtemp(dir))
            abort();
        path = std::string(dir) + "/big_chain.txt";
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < CHILDREN; i++)
            out << child_block(i);
    }
    return path;
}

Doc *open_chain()
{
    char err[1024];
    Doc *doc = doc_new(nullptr);
    if (!doc || !doc_openfile(doc, chain_file().c_str(), err, sizeof err, nullptr, 0)) {
        fprintf(stderr, "cannot open the chain: %s\n", err);
        abort();
    }
    return doc;
}

size_t heap_in_use()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void *pointer_source[CHILDREN];

// One plain copy of CHILDREN pointers; `keep` leaves the copy allocated, as a history state would.
void **copy_pointers(bool keep)
{
    void **copy = static_cast<void **>(malloc(sizeof pointer_source));
    memcpy(copy, pointer_source, sizeof pointer_source);
    benchmark::DoNotOptimize(copy);
    if (!keep) {
        free(copy);
        return nullptr;
    }
    return copy;
}

// Nanoseconds of one plain copy, the median of several rounds.
double pointer_copy_ns(bool keep)
{
    constexpr int rounds = 21, reps = 100;
    double ns[rounds];
    std::vector<void **> kept;
    for (int round = 0; round < rounds; round++) {
        auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < reps; r++)
            kept.push_back(copy_pointers(keep));
        ns[round] = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / reps;
    }
    for (void **copy : kept)
        free(copy);
    std::sort(ns, ns + rounds);
    return ns[rounds / 2];
}

// Touches enough heap once for every state the runs make, and keeps it with the process.
void warm_heap()
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    std::vector<void *> blocks;
    for (int i = 0; i < 768; i++) {
        blocks.push_back(malloc(1 << 20));
        memset(blocks.back(), 1, 1 << 20);
    }
    for (void *block : blocks)
        free(block);
}

void BM_PointerArrayCopy(benchmark::State &state)
{
    for (auto _ : state)
        copy_pointers(false);
}
BENCHMARK(BM_PointerArrayCopy);

void BM_SetAmplitudeUndoRedo(benchmark::State &state)
{
    Doc *doc = open_chain();
    int i = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int sel[] = {(i++ * 7919) % CHILDREN};
        if (!doc_setamplitude(doc, 1 + i % 19, sel, 1) || !doc_undo(doc, sel, 1) || !doc_redo(doc))
            state.SkipWithError("edit failed");
    }
    double edit_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    double copy_ns = pointer_copy_ns(false), kept_ns = pointer_copy_ns(true);
    state.counters["pointer_copy_ns"] = copy_ns;
    state.counters["times_pointer_copy"] = edit_ns / copy_ns;
    state.counters["kept_copy_ns"] = kept_ns;
    state.counters["times_kept_copy"] = edit_ns / kept_ns;
    doc_free(doc);
}
// Every edit keeps its state until the document is freed, so the count of rounds is bounded.
BENCHMARK(BM_SetAmplitudeUndoRedo)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The heap one history state adds: one edit of one child, everything the edit allocates counted (the
// shared copy of the chain, the changed child, its new key record and the recorded selection).
void BM_StateMemory(benchmark::State &state)
{
    Doc *doc = open_chain();
    int i = 0;
    size_t total = 0;
    long rounds = 0;
    for (auto _ : state) {
        const int sel[] = {(i++ * 104729) % CHILDREN};
        size_t before = heap_in_use();
        if (!doc_setamplitude(doc, 2 + i % 5, sel, 1))
            state.SkipWithError("edit failed");
        total += heap_in_use() - before;
        rounds++;
    }
    double per_state = (double)total / rounds;
    state.counters["state_bytes"] = per_state;
    // An upper bound: the changed child's own bytes are spread over all children here.
    state.counters["bytes_per_child"] = per_state / CHILDREN;
    doc_free(doc);
}
BENCHMARK(BM_StateMemory)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    bool cold = false;
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--cold") == 0)
            cold = true;
    chain_file();
    if (!cold)
        warm_heap();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The generated chain is this run's own.
    std::string dir = chain_file().substr(0, chain_file().rfind('/'));
    remove(chain_file().c_str());
    rmdir(dir.c_str());
    return 0;
}
