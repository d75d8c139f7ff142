// Whole-process figures need files on disk and a process that does one thing. bench/run uses:
//   bench_tool chain N FILE     writes the generated chain of N children
//   bench_tool single N FILE    writes a single preset of N records (distinct keys)
//   bench_tool hold FILE        opens FILE as a document and reads what a window shows on
//                               opening (every child's name and the run time), then ends
//   bench_tool read FILE        reads FILE into a document as doc_bench's read row does (on a
//                               heap warmed by two reads before) and prints the CPU time of
//                               that read in ms, the baseline timed beside each whole process
// bench/run measures the processes from outside (peak resident size, CPU time).
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_chain.h"

namespace {

int write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return out ? 0 : 1;
}

// Records "K<n>=<value>", about 18 bytes each; one name record first, as the reader would add.
std::string single_text(long records)
{
    std::string text = "\"PresetName=Big\"\r\n";
    char rec[64];
    for (long n = 1; n < records; n++) {
        snprintf(rec, sizeof rec, "\"K%ld=%ld\"\r\n", n, n * 7 % 1000000);
        text += rec;
    }
    return text;
}

int hold(const char *path)
{
    Doc *doc = bench::open_doc(path);
    if (!doc)
        return 1;
    long names = 0;
    DocEnum *e = doc_enum_names(doc);
    while (enum_next(e))
        names++;
    enum_free(e);
    char text[1024];
    doc_runtimestr(doc, text);
    printf("%ld names, run time %s\n", names, text);
    doc_free(doc);
    return 0;
}

int read(const char *path)
{
    // The heap keeps what the first reads used, as in the benchmark that repeats its reads.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    double ns = 0;
    for (int round = 0; round < 3; round++) {
        const double start = bench::cpu_ns();
        Doc *doc = bench::open_doc(path);
        ns = bench::cpu_ns() - start;
        if (!doc)
            return 1;
        doc_free(doc);
    }
    printf("%.3f\n", ns / 1e6);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && !strcmp(argv[1], "chain"))
        return write_file(argv[3], bench::chain_text(atoi(argv[2])));
    if (argc == 4 && !strcmp(argv[1], "single"))
        return write_file(argv[3], single_text(atol(argv[2])));
    if (argc == 3 && !strcmp(argv[1], "hold"))
        return hold(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "read"))
        return read(argv[2]);
    fprintf(stderr, "usage: bench_tool chain N FILE | single N FILE | hold FILE | read FILE\n");
    return 2;
}
