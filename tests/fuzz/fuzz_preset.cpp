// Preset files and pasted text: any bytes read either way give the same answer, never a crash, and
// whatever the library writes from them reads back and writes again to the same bytes.
#include <cstdint>
#include <cstring>

#include "fuzz_common.h"
#include "preset_chain.h"
#include "preset_props.h"
#include "preset_runtime.h"

namespace {

struct ReadResult {
    vector *list = nullptr;
    int havechildren = 0;
    std::string error;
};

void free_result(vector *list, int havechildren)
{
    if (list && havechildren)
        for (int i = 0; i < vector_length(list); i++)
            vector_free((vector *)vector_elementat(list, i));
    if (list)
        vector_free(list);
}

std::string lines_text(vector *list, int havechildren)
{
    std::string s;
    for (int i = 0; list && i < vector_length(list); i++) {
        if (havechildren) {
            s += "|";
            s += lines_text((vector *)vector_elementat(list, i), 0);
        } else {
            s += (const char *)vector_elementat(list, i);
        }
    }
    return s;
}

// The same bytes through a stream, as a preset file is read.
ReadResult read_stream(const uint8_t *data, size_t size, ObjMan *objman)
{
    ReadResult r;
    static char empty;
    FILE *f = fmemopen(size ? (void *)data : &empty, size ? size : 1, "rb");
    if (!size)
        fgetc(f); // an empty stream: fmemopen needs at least one byte
    IO *io = io_new_from_stdio(f);
    Out *err = out_new();
    r.list = preset_read_io(io, "Paste data", err, &r.havechildren, objman);
    r.error = out_string(err);
    out_free(err);
    io_free(io);
    fclose(f);
    return r;
}

// Reads library-written text back into a preset; the text must always be valid.
Preset *reread(const std::string &text, ObjMan *objman)
{
    int havechildren = 0;
    vector *list = fuzz_read_text(text, objman, &havechildren, objman_err(objman));
    FUZZ_CHECK(list, out_string(objman_err(objman)) + std::string("\n") + text);
    Preset *p = preset_new_objman(list, "Paste data", nullptr, havechildren, objman);
    FUZZ_CHECK(p);
    preset_ownlist(p);
    return p;
}

// Touches what a window shows for a freshly read preset; none of it may fail on any text.
void show(Preset *p)
{
    char buf[PRESET_TIMEBUF];
    preset_runtimestr(p, buf);
    preset_time(p);
    int n = preset_childrencount(p);
    int list[2] = {0, n > 1 ? n - 1 : 0};
    preset_timechildren(p, list, 2);
    preset_name(p);
    preset_comment(p);
    preset_repeatchain(p);
}

// "List5" records are never written, so a child that holds nothing else writes as an empty block,
// which the reader refuses as the first block (a save refuses such a chain); later ones may be
// empty.
bool empty_first_block(const std::string &blocks)
{
    const std::string empty = "\"[Preset]\"\r\n\"[/Preset]\"\r\n";
    return blocks.compare(0, empty.size(), empty) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzManager m;
    std::string text((const char *)data, size);

    int havechildren = 0;
    Out *err = out_new();
    vector *list = fuzz_read_text(text, m.objman, &havechildren, err);
    std::string error = out_string(err);
    out_free(err);

    // A file and the clipboard go through different line readers; they must agree.
    ReadResult stream = read_stream(data, size, m.objman);
    FUZZ_CHECK(!list == !stream.list, error + " / " + stream.error);
    FUZZ_CHECK(error == stream.error, error + " / " + stream.error);
    FUZZ_CHECK(havechildren == stream.havechildren);
    FUZZ_CHECK(lines_text(list, havechildren) == lines_text(stream.list, stream.havechildren));
    free_result(stream.list, stream.havechildren);
    if (!list) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }

    Preset *p = preset_new_objman(list, "Paste data", nullptr, havechildren, m.objman);
    FUZZ_CHECK(p, m.error());
    preset_ownlist(p);
    show(p);

    std::string first = fuzz_blocks(p);
    if (p->children && empty_first_block(first)) {
        int back = 0;
        FUZZ_CHECK(!fuzz_read_text(first, m.objman, &back, objman_err(m.objman)));
        FUZZ_CHECK(m.error().find("Empty child preset in file Paste data") != std::string::npos,
                   m.error());
        return 0;
    }
    Preset *again = reread(first, m.objman);
    std::string second = fuzz_blocks(again);
    // A chain left with one child reads back as a single preset and gains its default name then.
    bool one_child = p->children && vector_length(p->children) == 1;
    if (!one_child) {
        FUZZ_CHECK(second == first, first + "\n----\n" + second);
    } else {
        std::string third = fuzz_blocks(reread(second, m.objman));
        FUZZ_CHECK(third == second, second + "\n----\n" + third);
    }

    // A copy made for the undo history writes the same bytes.
    Preset *copy = preset_copy(again);
    FUZZ_CHECK(copy, m.error());
    FUZZ_CHECK(fuzz_blocks(copy) == second);
    show(again);
    return 0;
}
