// The accessor of every setting, generated from preset_props.def, and the preset name.
#include <cstdio>
#include <cstring>

#include "preset_props.h"

namespace {

// Cached texts keep the first value found; a read that finds nothing looks again next time.
char *cached_text(Preset *ptr, char **cache, const char *key, const char *def_val)
{
    if (*cache)
        return *cache;
    *cache = preset_forlabel(ptr, key);
    return *cache ? *cache : const_cast<char *>(def_val);
}

// The default name of the preset's file (preset_default_name), taken from at most the first 1023
// bytes of the file name.
char *derived_name(Preset *ptr)
{
    char file[1024];
    snprintf(file, sizeof file, "%s", ptr->filename ? ptr->filename : "");
    const char *start;
    int len;
    preset_default_name(file, &start, &len);
    char name[sizeof file];
    snprintf(name, sizeof name, "%.*s", len, start);
    return objman_add_string(ptr->objman, name);
}

} // namespace

#define PRESET_READ_INT(get, key, def) preset_intprop(ptr, key, def)
#define PRESET_READ_FLAG(get, key, def) preset_boolprop(ptr, key, def)
#define PRESET_READ_LD(get, key, def) preset_floatprop(ptr, key, def)
#define PRESET_READ_STR(get, key, def) preset_strprop(ptr, key, def)
#define PRESET_READ_STRC(get, key, def) cached_text(ptr, &ptr->get, key, def)

#define PRESET_WRITE_INT preset_set_generic_int
#define PRESET_WRITE_FLAG preset_set_generic_bool
#define PRESET_WRITE_LD preset_set_generic_ld
#define PRESET_WRITE_STR preset_set_generic_str
#define PRESET_WRITE_STRC preset_set_generic_str

#define PRESET_GETTER(kind, get, key, def)                                                         \
    PRESET_GETTYPE_##kind preset_##get(Preset *ptr) { return PRESET_READ_##kind(get, key, def); }
#define PRESET_SETTER(kind, set, key, before)                                                      \
    int preset_##set(Preset *ptr, PRESET_SETTYPE_##kind val, const int *list, int len)             \
    {                                                                                              \
        before;                                                                                    \
        return PRESET_WRITE_##kind(ptr, key, val, list, len);                                      \
    }

#define PRESET_PROP(kind, get, set, key, def)                                                      \
    PRESET_GETTER(kind, get, key, def)                                                             \
    PRESET_SETTER(kind, set, key, (void)0)
#define PRESET_PROP_OWNGET(kind, get, set, key, def) PRESET_SETTER(kind, set, key, (void)0)
#define PRESET_PROP_RUNTIME(kind, get, set, key, def)                                              \
    PRESET_GETTER(kind, get, key, def)                                                             \
    PRESET_SETTER(kind, set, key, preset_forget_runtime(ptr))
#define PRESET_PROP_READONLY(kind, get, set, key, def) PRESET_GETTER(kind, get, key, def)
#include "preset_props.def"
#undef PRESET_PROP

// Read without following the base preset: a name is the preset's own. A preset without one takes
// the name of its file and keeps it as its "PresetName", which marks it edited.
char *preset_name(Preset *ptr)
{
    if (ptr->name)
        return ptr->name;
    char *name = preset_forlabel_follow(ptr, "PresetName", 0);
    if (!name) {
        // A present name that could not be read (no memory) must not be replaced by a derived one.
        if (preset_hastext(ptr, "PresetName", 0) || !(name = derived_name(ptr)))
            return nullptr;
        // A chain's own keys are never saved, and the selection {0} would rename its first child.
        static const int first[] = {0};
        if (!ptr->children && !preset_setname(ptr, name, first, 1))
            return name;
    }
    ptr->name = name;
    return name;
}
