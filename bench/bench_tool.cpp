// Whole-process figures need files on disk and a process that does one thing. bench/run uses:
//   bench_tool chain N FILE     writes the generated chain of N children
//   bench_tool single N FILE    writes a single preset of N records (distinct keys)
//   bench_tool hold FILE        opens FILE as a document and reads what a window shows on
//                               opening (every child's name and the run time), then ends
// bench/run measures the processes from outside (peak resident size, CPU time).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_chain.h"
#include "doc.h"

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
    char err[1024];
    Doc *doc = doc_new(nullptr);
    if (!doc || !doc_openfile(doc, path, err, sizeof err, nullptr, 0)) {
        fprintf(stderr, "cannot open %s: %s\n", path, doc ? err : "Out of memory");
        return 1;
    }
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

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && !strcmp(argv[1], "chain"))
        return write_file(argv[3], bench::chain_text(atoi(argv[2])));
    if (argc == 4 && !strcmp(argv[1], "single"))
        return write_file(argv[3], single_text(atol(argv[2])));
    if (argc == 3 && !strcmp(argv[1], "hold"))
        return hold(argv[2]);
    fprintf(stderr, "usage: bench_tool chain N FILE | single N FILE | hold FILE\n");
    return 2;
}
