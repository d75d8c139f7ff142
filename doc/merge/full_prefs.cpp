// Conversion preferences: the file that maps set names to preset files, and the cache of cleaned
// base presets that the children of a chain start from.
#include <cstdio>
#include <cstring>

#include "full.h"
#include "preset_chain.h"
#include "preset_props.h"
#include "readfile.h"
#include "util.h"
#include "xmalloc.h"

namespace {

// Keys the child's own lines decide; "Schedule_Run_For" only where the child writes it.
constexpr const char *CHAIN_KEYS[] = {"Repeat_Sequence",     "Schedule_Run_For", "Label17",
                                      "Program_Description", "Preset_Notes",     "Repeat_Chain",
                                      "PresetName"};

Preset *cached_preset(Prefs *prefs, const char *file)
{
    void *cached;
    return maptable_find(prefs->presets, file, &cached) ? static_cast<Preset *>(cached) : nullptr;
}

// Cleans `loaded` and caches a copy of it as the base for `file`.
Preset *cache_base(Prefs *prefs, Preset *loaded, const char *file)
{
    if (!prefs_cleanup_preset(prefs, loaded))
        return nullptr;
    Preset *base = preset_copy(loaded);
    if (!base)
        return nullptr;
    if (file && maptable_put(prefs->presets, file, base) == MAPTABLE_FAILED) {
        out_oom(base->err);
        return nullptr;
    }
    return base;
}

} // namespace

maptable *prefs_read(const char *prefs_file, Out *err)
{
    FILE *in = readfile_open(prefs_file, err, "Unable to open prefs file %s", 0);
    if (!in)
        return nullptr;
    maptable *map = maptable_string_create(0);
    // Lines are taken whole: a long one must not turn into two.
    LineReader line(in);
    bool ok = map != nullptr && line.ready();
    if (!ok)
        out_oom(err);
    long n = 0;
    for (int number = 1; ok && (n = line.next()) > 0; number++) {
        const char *problem = memchr(line.text(), '\0', static_cast<size_t>(n)) ? ": NUL byte" : "";
        char *eq = *problem ? nullptr : strchr(line.text(), '=');
        if (!eq) {
            out_errf(err, 0, "Invalid pref at line %d in %s%s", number, prefs_file, problem);
            ok = false;
            break;
        }
        *eq = '\0';
        if (maptable_put(map, line.text(), chomp(eq + 1)) == MAPTABLE_FAILED) {
            out_oom(err);
            ok = false;
        }
    }
    if (ok && n < 0) {
        out_oom(err);
        ok = false;
    }
    if (ok && ferror(in)) {
        out_errf(err, 1, "Unable to read prefs file %s", prefs_file);
        ok = false;
    }
    fclose(in);
    if (!ok) {
        maptable_free(map);
        return nullptr;
    }
    return map;
}

int prefs_cleanup_preset(Prefs *prefs, Preset *preset)
{
    for (const char *key : CHAIN_KEYS) {
        if (!prefs->userunfor && strcmp(key, "Schedule_Run_For") == 0)
            continue;
        if (!preset_remove(preset, key))
            return 0;
    }
    return 1;
}

Prefs *prefs_new(maptable *map, Preset *orig, int userunfor)
{
    Prefs *prefs = static_cast<Prefs *>(xcalloc(1, sizeof(Prefs)));
    if (prefs) {
        prefs->map = map;
        prefs->userunfor = userunfor;
        prefs->presets = maptable_create(0);
    }
    if (!prefs || !prefs->presets) {
        out_oom(orig->err);
        prefs_free(prefs);
        return nullptr;
    }
    if (!(prefs->orig = cache_base(prefs, orig, preset_filename(orig)))) {
        prefs_free(prefs);
        return nullptr;
    }
    return prefs;
}

Preset *prefs_getpreset(Prefs *prefs, const char *setname)
{
    Preset *base = prefs->orig;
    void *file;
    if (maptable_find(prefs->map, setname, &file) && file) {
        const char *name = static_cast<const char *>(file);
        base = cached_preset(prefs, name);
        if (!base) {
            // Loaded once per chain, with the loaded preset's variables and manager.
            Preset *loaded = preset_new_from_file_plus(name, prefs->orig);
            if (!loaded || !(base = cache_base(prefs, loaded, name)))
                return nullptr;
        }
    }
    return preset_fastcopy(base);
}

void prefs_free(Prefs *prefs)
{
    if (!prefs)
        return;
    maptable_free(prefs->presets);
    xfree(prefs);
}
