// Helpers shared by the fuzz targets: a manager per input, whole-text reads and writes of presets.
#ifndef DOC_FUZZ_COMMON_H
#define DOC_FUZZ_COMMON_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "objman.h"
#include "out.h"
#include "preset.h"

// Stops the run with a message libFuzzer shows beside the input that broke the property.
[[noreturn]] inline void fuzz_fail(const char *what, const std::string &detail = "")
{
    fprintf(stderr, "fuzz property broken: %s\n%s\n", what, detail.c_str());
    abort();
}

#define FUZZ_CHECK(cond, ...)                                                                      \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fuzz_fail(#cond __VA_OPT__(, ) __VA_ARGS__);                                           \
    } while (0)

struct FuzzManager {
    ObjMan *objman = preset_mkobjman();
    ~FuzzManager() { objman_free(objman); }
    std::string error() const { return out_string(objman_err(objman)); }
};

// Reads `text` as clipboard text is read; null on a read error.
inline vector *fuzz_read_text(const std::string &text, ObjMan *objman, int *havechildren, Out *err)
{
    Out *buf = out_new();
    if (!buf)
        return nullptr;
    vector *list = nullptr;
    if (out_write(buf, text.data(), (int)text.size()) >= 0) {
        IO *io = io_new_from_out(buf);
        if (io)
            list = preset_read_io(io, "Paste data", err, havechildren, objman);
        io_free(io);
    }
    out_free(buf);
    return list;
}

// Every block of the preset as a save writes it.
inline std::string fuzz_blocks(Preset *p)
{
    Out *out = out_new();
    IO *io = io_new_from_out(out);
    int n = p->children ? vector_length(p->children) : 1;
    int ok = 1;
    for (int i = 0; ok && i < n; i++)
        ok = preset_writeone_io(p->children ? (Preset *)vector_elementat(p->children, i) : p, io);
    FUZZ_CHECK(ok, out_string(p->err));
    std::string s(out_string(out), out->pos);
    io_free(io);
    out_free(out);
    return s;
}

#endif
