// Template text: any bytes and any delimiters expand without reading outside the text, references
// to known names become their values, and text without a reference is copied unchanged.
#include <cstdint>
#include <cstring>

#include <unistd.h>

#include "fuzz_common.h"
#include "template.h"

namespace {

// The same text as a template file that regenerates a preset's notes when the preset is written.
void write_with_template(const char *text, size_t size)
{
    static std::string path = "/tmp/doc_fuzz_template_" + std::to_string(getpid()) + ".txt";
    FILE *f = fopen(path.c_str(), "wb");
    FUZZ_CHECK(f && fwrite(text, 1, size, f) == size);
    fclose(f);

    FuzzManager m;
    vector *list = vector_pointer_init(0);
    vector_append_element(list, objman_add_string(m.objman, "\"PresetName=t\"\r\n"));
    vector_append_element(list, objman_add_string(m.objman, "\"Preset_Notes=old\"\r\n"));
    Preset *p = preset_new_objman(list, "t.txt", nullptr, 0, m.objman);
    FUZZ_CHECK(p);
    preset_ownlist(p);
    maptable *vars = maptable_string_create(8);
    maptable_put(vars, "template", (void *)path.c_str());
    maptable_put(vars, "start", (void *)"1");
    preset_setvars(p, vars);
    Out *out = out_new();
    IO *io = io_new_from_out(out);
    // Twice: the second expansion sees the first as the old notes.
    for (int i = 0; i < 2; i++)
        if (preset_print_io(p, io))
            FUZZ_CHECK(strncmp(out_string(out), "\"PresetName=t\"\r\n\"Preset_Notes=", 30) == 0);
    io_free(io);
    out_free(out);
    maptable_free(vars);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first three bytes, when the input starts with "#", choose the delimiters.
    std::string delim;
    if (size >= 4 && data[0] == '#') {
        delim.assign((const char *)data + 1, 3);
        data += 4;
        size -= 4;
    }
    // An exact-size copy, so a read past the end of the text is caught.
    char *text = (char *)malloc(size ? size : 1);
    memcpy(text, data, size);

    maptable *vars = maptable_string_create(8);
    maptable_put(vars, "a", (void *)"A");
    maptable_put(vars, "Preset_Notes", (void *)"notes\r\nmore");
    maptable_put(vars, "", (void *)"empty");
    Template *t = template_create(vars);
    FUZZ_CHECK(t);
    if (!delim.empty())
        template_setdelimiter(t, delim.c_str());

    Out *out = out_new();
    FUZZ_CHECK(template_writestring(t, text, (int)size, out, 0) == 1);
    std::string expanded(out_string(out), out->pos);

    char name[TEMPLATE_NAMESIZE];
    int toklen = 0;
    const char *first = template_findtoken(t, text, (int)size, name, &toklen);
    if (!first)
        FUZZ_CHECK(expanded == std::string(text, size), "no reference, yet the text changed");
    else
        FUZZ_CHECK(first >= text && toklen >= 3 && first + toklen <= text + size &&
                   strlen(name) < TEMPLATE_NAMESIZE);

    // The file writer expands the same way.
    FILE *f = tmpfile();
    FUZZ_CHECK(f);
    FUZZ_CHECK(template_writeasyncdata(t, text, (int)size, f, nullptr, nullptr) == 1);
    long len = ftell(f);
    std::string written((size_t)len, '\0');
    rewind(f);
    FUZZ_CHECK(fread(written.data(), 1, (size_t)len, f) == (size_t)len);
    fclose(f);
    FUZZ_CHECK(written == expanded);

    out_free(out);
    template_free(t);
    maptable_free(vars);
    write_with_template(text, size);
    free(text);
    return 0;
}
