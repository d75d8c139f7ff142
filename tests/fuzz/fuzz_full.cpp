// Full-preset descriptions: any file is refused with a message or converted; a conversion yields a
// combined preset that reads back into the same records and a chain that reads back as presets.
#include <cstdint>
#include <unistd.h>

#include "full.h"
#include "fuzz_common.h"

namespace {

const std::string &scratch(const char *what)
{
    static std::string paths[2] = {"/tmp/doc_fuzz_full_" + std::to_string(getpid()) + ".txt",
                                   "/tmp/doc_fuzz_full_" + std::to_string(getpid()) + ".chain"};
    return paths[what[0] == 'c'];
}

// A base preset as a chain's children start from.
Preset *base_preset(ObjMan *objman)
{
    vector *list = vector_pointer_init(0);
    for (const char *line : {"\"PresetName=base\"\r\n", "\"Out1_Amplitude=5\"\r\n",
                             "\"Schedule_Run_For=2\"\r\n", "\"Repeat_Chain=1\"\r\n"})
        vector_append_element(list, objman_add_string(objman, line));
    Preset *p = preset_new_objman(list, "base.txt", nullptr, 0, objman);
    FUZZ_CHECK(p);
    preset_ownlist(p);
    return p;
}

void check_chain(Full *full, ObjMan *objman)
{
    FILE *out = fopen(scratch("chain").c_str(), "wb");
    FUZZ_CHECK(out);
    int ok = full_chain(full, 1, out, base_preset(objman), nullptr);
    fclose(out);
    if (!ok) {
        FUZZ_CHECK(out_string(objman_err(objman))[0] != '\0');
        return;
    }
    out_reset(objman_err(objman));
    Preset *back = preset_new_from_file_objman(scratch("chain").c_str(), nullptr, objman);
    FUZZ_CHECK(back, out_string(objman_err(objman)));
}

// The combined preset as a file holds it reads back into the same records, with the name the
// reader gives a preset that has none.
void check_merged(Preset *merged, ObjMan *objman)
{
    std::string text = fuzz_blocks(merged);
    int havechildren = 0;
    vector *list = fuzz_read_text(text, objman, &havechildren, objman_err(objman));
    FUZZ_CHECK(list && !havechildren, out_string(objman_err(objman)) + std::string("\n") + text);
    Preset *back = preset_new_objman(list, "back.txt", nullptr, 0, objman);
    FUZZ_CHECK(back);
    preset_ownlist(back);
    const std::string start = "\"[Preset]\"\r\n";
    FUZZ_CHECK(fuzz_blocks(back) ==
                   start + "\"PresetName=Paste data\"\r\n" + text.substr(start.size()),
               text + "\n----\n" + fuzz_blocks(back));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = fopen(scratch("text").c_str(), "wb");
    FUZZ_CHECK(f && fwrite(data, 1, size, f) == size);
    fclose(f);

    FuzzManager m;
    Out *err = objman_err(m.objman);
    Full *single = full_new(scratch("text").c_str(), objman_uniq(m.objman), 0, m.objman);
    if (!single) {
        FUZZ_CHECK(out_string(err)[0] != '\0');
        return 0;
    }
    FUZZ_CHECK(full_days(single) >= 0);
    out_reset(err);
    if (full_days(single) <= 400) { // a description of years writes megabytes; not news
        Preset *merged = full_merge(single, nullptr, 1);
        FUZZ_CHECK(merged || out_string(err)[0] != '\0');
        out_reset(err);
        if (merged)
            check_merged(merged, m.objman);
        check_chain(single, m.objman);
    }
    full_free(single);

    // Two descriptions on the two generators go through 180-second copies.
    out_reset(err);
    Full *a = full_new(scratch("text").c_str(), objman_uniq(m.objman), 1, m.objman);
    Full *b = a ? full_new(scratch("text").c_str(), objman_uniq(m.objman), 1, m.objman) : nullptr;
    if (a && b && full_days(a) <= 400) {
        Preset *both = full_merge(a, b, 3);
        FUZZ_CHECK(both || out_string(err)[0] != '\0');
    }
    full_free(a);
    full_free(b);
    return 0;
}
