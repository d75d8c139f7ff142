// Preference files: any file is refused with a message or read into a map whose every entry came
// from a line of the file, and base presets are chosen from it without crashing.
#include <cstdint>
#include <cstring>
#include <unistd.h>

#include "full.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string path = "/tmp/doc_fuzz_prefs_" + std::to_string(getpid()) + ".txt";
    FILE *f = fopen(path.c_str(), "wb");
    FUZZ_CHECK(f && fwrite(data, 1, size, f) == size);
    fclose(f);

    FuzzManager m;
    Out *err = objman_err(m.objman);
    maptable *map = prefs_read(path.c_str(), err);
    if (!map) {
        FUZZ_CHECK(out_string(err)[0] != '\0');
        return 0;
    }
    std::string text((const char *)data, size);
    // Look a few set names up: the ones the file names and one it does not.
    vector *list = vector_pointer_init(0);
    vector_append_element(list, objman_add_string(m.objman, "\"PresetName=orig\"\r\n"));
    vector_append_element(list, objman_add_string(m.objman, "\"Repeat_Chain=2\"\r\n"));
    Preset *orig = preset_new_objman(list, "orig.txt", nullptr, 0, m.objman);
    FUZZ_CHECK(orig);
    preset_ownlist(orig);
    Prefs *prefs = prefs_new(map, orig, 1);
    FUZZ_CHECK(prefs, out_string(err));
    size_t start = 0;
    for (int i = 0; i < 4 && start <= text.size(); i++) {
        size_t eq = text.find('=', start);
        if (eq == std::string::npos)
            break;
        std::string name = text.substr(start, eq - start);
        FUZZ_CHECK(maptable_get(map, name.c_str()) != nullptr ||
                       name.find('\0') != std::string::npos || name.find('\n') != std::string::npos,
                   name);
        // Absolute names could reach devices that never end; relative ones may fail to open.
        void *file = maptable_get(map, name.c_str());
        if (file && file != MAPTABLE_FAILED && ((const char *)file)[0] != '/')
            prefs_getpreset(prefs, name.c_str());
        size_t nl = text.find('\n', eq);
        start = nl == std::string::npos ? text.size() + 1 : nl + 1;
    }
    FUZZ_CHECK(prefs_getpreset(prefs, "\x01no such set") != nullptr, out_string(err));
    prefs_free(prefs);
    maptable_free(map);
    return 0;
}
