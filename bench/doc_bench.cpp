// The library's figures on generated chains, each beside the plain operation it is held against:
//   read     reading a chain file into a document     / an fgets scan of the same file
//   save     saving the chain (temporary file, fsync,  / fwrite of as many bytes to a temporary
//   file
//            rename)                                     and fsync
//   runtime  the chain's run time, first computation   / parsing its frequency lists alone
//   edit     one edit of one child, undo and redo      / allocating, copying and freeing an array
//   of
//                                                        as many pointers as children
// Every benchmark runs its baseline and its figure in alternating rounds and reports both medians
// and their ratio (counters); with BENCH_RESULTS set it also leaves them for bench/run. Times are
// the thread's CPU time, except for the save, which waits on the disk and is timed by the clock.
//
// Arguments: Google Benchmark's own, and --smoke for one round on a tiny chain.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

#include "bench_chain.h"
#include "doc_internal.h"
#include "freq.h"
#include "preset.h"

namespace {

bool smoke = false;

// The benchmarks read the files they wrote themselves: one that does not open ends the run.
Doc *open_doc(const std::string &path)
{
    Doc *doc = bench::open_doc(path);
    if (!doc)
        abort();
    return doc;
}

void report(benchmark::State &state, const char *row, int children, const bench::Pair &pair)
{
    state.counters["figure_ms"] = pair.figure_ns() / 1e6;
    state.counters["baseline_ms"] = pair.baseline_ns() / 1e6;
    state.counters["ratio"] = pair.ratio();
    bench::record(row, children, pair);
}

// Every state of the history stays until the document is freed, so edits write into memory the
// process never touched; where a first touch is dear (virtual machines) that would swamp the
// library's own work. The heap is touched once and kept instead.
void warm_heap(size_t megabytes)
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    std::vector<void *> blocks;
    for (size_t i = 0; i < megabytes; i++) {
        blocks.push_back(malloc(1 << 20));
        memset(blocks.back(), 1, 1 << 20);
    }
    for (void *block : blocks)
        free(block);
}

// At 10,000 children, a chain a tenth of the size is timed beside the big one in alternating
// rounds, so that the growth of a figure from one size to the other is taken over the same seconds
// of the machine rather than from runs apart.
struct Growth {
    std::unique_ptr<bench::TempChain> tenth;
    bench::Pair pair;

    explicit Growth(int children)
    {
        if (children >= 10000)
            tenth = std::make_unique<bench::TempChain>(children / 10);
    }
    template <class Small, class Big> void round(Small small, Big big)
    {
        if (tenth)
            bench::round(pair, false, small, big);
    }
    void record(const char *row, int children) const
    {
        if (tenth)
            bench::record((std::string(row) + "_growth").c_str(), children, pair);
    }
};

void BM_Read(benchmark::State &state, int children)
{
    bench::TempChain chain(children);
    std::vector<char> line(4096);
    long lines = 0;
    auto scan = [&] {
        FILE *file = fopen(chain.path.c_str(), "rb");
        while (fgets(line.data(), (int)line.size(), file))
            lines++;
        fclose(file);
    };
    Growth growth(children);
    bench::Pair pair;
    for (auto _ : state) {
        Doc *doc = nullptr, *small = nullptr;
        bench::round(pair, false, scan, [&] { doc = open_doc(chain.path); });
        doc_free(doc);
        doc = nullptr;
        growth.round([&] { small = open_doc(growth.tenth->path); },
                     [&] { doc = open_doc(chain.path); });
        doc_free(small);
        doc_free(doc);
    }
    benchmark::DoNotOptimize(lines);
    state.counters["MB"] = chain.bytes / 1e6;
    report(state, "read", children, pair);
    growth.record("read", children);
}

void BM_Save(benchmark::State &state, int children)
{
    bench::TempChain chain(children);
    std::string bytes = bench::chain_text(children);
    std::string plain = chain.dir + "/plain.txt", saved = chain.dir + "/saved.txt";
    auto write_plain = [&] {
        FILE *file = fopen(plain.c_str(), "wb");
        if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            fflush(file) != 0 || fsync(fileno(file)) != 0)
            abort();
        fclose(file);
    };
    Doc *doc = open_doc(chain.path);
    char err[1024];
    bench::Pair pair;
    for (auto _ : state)
        bench::round(pair, true, write_plain, [&] {
            if (!doc_saveas(doc, saved.c_str(), err, sizeof err, nullptr, 0))
                state.SkipWithError(err);
        });
    doc_free(doc);
    report(state, "save", children, pair);
}

// The value texts of every frequency list of the file, as the parser receives them.
std::vector<std::string> frequency_lists(int children)
{
    std::vector<std::string> lists;
    static const std::string key = "\"Loaded_Frequencies=";
    for (int i = 0; i < children; i++) {
        std::string block = bench::child_block(i);
        for (size_t at = block.find(key); at != std::string::npos; at = block.find(key, at + 1)) {
            size_t start = at + key.size();
            lists.push_back(block.substr(start, block.find('"', start) - start));
        }
    }
    return lists;
}

void BM_Runtime(benchmark::State &state, int children)
{
    bench::TempChain chain(children);
    std::vector<std::string> lists = frequency_lists(children);
    std::vector<char> scratch;
    // Each list cut at its commas and every entry parsed through a fresh manager's entry cache,
    // as the run time does it.
    auto parse_lists = [&](ObjMan *objman) {
        for (const std::string &list : lists) {
            scratch.assign(list.begin(), list.end());
            scratch.push_back('\0');
            for (char *piece = scratch.data();;) {
                char *comma = strchr(piece, ',');
                if (comma)
                    *comma = '\0';
                if (!objman_freqforstr(objman, piece))
                    abort();
                if (!comma)
                    break;
                piece = comma + 1;
            }
        }
    };
    char text[1024];
    Growth growth(children);
    bench::Pair pair;
    for (auto _ : state) {
        Doc *doc = open_doc(chain.path);
        ObjMan *objman = preset_mkobjman();
        bench::round(
            pair, false, [&] { parse_lists(objman); }, [&] { doc_runtimestr(doc, text); });
        if (strcmp(text, "forever") == 0 || text[0] == '\0')
            state.SkipWithError("the chain has no finite run time");
        objman_free(objman);
        doc_free(doc);
        if (growth.tenth) {
            Doc *small = open_doc(growth.tenth->path), *big = open_doc(chain.path);
            growth.round([&] { doc_runtimestr(small, text); }, [&] { doc_runtimestr(big, text); });
            doc_free(small);
            doc_free(big);
        }
    }
    report(state, "runtime", children, pair);
    growth.record("runtime", children);
}

void BM_Edit(benchmark::State &state, int children)
{
    bench::TempChain chain(children);
    Doc *doc = open_doc(chain.path);
    std::vector<void *> source(children, &source);
    constexpr int batch = 20;
    int i = 0;
    auto edits = [&] {
        for (int b = 0; b < batch; b++) {
            const int sel[] = {(int)((i++ * 7919L) % children)};
            if (!doc_setamplitude(doc, 1 + i % 19, sel, 1) || !doc_undo(doc, sel, 1) ||
                !doc_redo(doc))
                abort();
        }
    };
    auto copies = [&] {
        for (int b = 0; b < batch; b++) {
            void **copy = static_cast<void **>(malloc(sizeof(void *) * children));
            memcpy(copy, source.data(), sizeof(void *) * children);
            benchmark::DoNotOptimize(copy);
            free(copy);
        }
    };
    bench::Pair pair;
    for (auto _ : state)
        bench::round(pair, false, copies, edits);
    for (double &t : pair.figure)
        t /= batch;
    for (double &t : pair.baseline)
        t /= batch;
    // The heap one more state keeps, changed child included, spread over the children.
    const size_t before = mallinfo2().uordblks;
    const int first[] = {0};
    if (!doc_setamplitude(doc, 3, first, 1))
        abort();
    state.counters["state_bytes_per_child"] = double(mallinfo2().uordblks - before) / children;
    doc_free(doc);
    report(state, "edit", children, pair);
}

// The heap one more state keeps when one setting changes on every child: what undo costs for an
// edit of a whole chain. Recorded in bytes per child (the baseline column stays 0).
void BM_EditAll(benchmark::State &state, int children)
{
    bench::TempChain chain(children);
    Doc *doc = open_doc(chain.path);
    std::vector<int> all(children);
    for (int i = 0; i < children; i++)
        all[i] = i;
    // Measured over all rounds together: the manager takes memory in blocks of up to a megabyte.
    bench::Pair pair;
    int value = 1, rounds = 0;
    const size_t before = mallinfo2().uordblks;
    for (auto _ : state) {
        if (!doc_setamplitude(doc, 1 + value++ % 19, all.data(), children))
            abort();
        rounds++;
    }
    pair.figure.push_back(double(mallinfo2().uordblks - before) / rounds / children);
    pair.baseline.push_back(0);
    state.counters["state_bytes_per_child"] = pair.figure_ns();
    doc_free(doc);
    bench::record("editall", children, pair);
}

// Both sizes of a row run one after the other, so that the growth from one to the other is taken
// over seconds of the machine rather than across the whole program.
void register_all()
{
    struct Row {
        const char *name;
        void (*fn)(benchmark::State &, int);
        int many, few; // rounds at 1,000 and at 10,000 children
    };
    const Row rows[] = {{"read", BM_Read, 21, 7},
                        {"save", BM_Save, 21, 9},
                        {"runtime", BM_Runtime, 15, 5},
                        {"edit", BM_Edit, 41, 41},
                        {"editall", BM_EditAll, 40, 10}};
    const std::vector<int> sizes = smoke ? std::vector<int>{40} : std::vector<int>{1000, 10000};
    for (const Row &row : rows)
        for (int n : sizes) {
            char name[64];
            snprintf(name, sizeof name, "%s/%d", row.name, n);
            benchmark::RegisterBenchmark(name, row.fn, n)
                ->Iterations(smoke        ? 1
                             : n >= 10000 ? row.few
                                          : row.many)
                ->Unit(benchmark::kMillisecond);
        }
}

} // namespace

int main(int argc, char **argv)
{
    smoke = bench::take_smoke(argc, argv);
    if (!smoke)
        warm_heap(768);
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
