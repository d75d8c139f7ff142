// Key lookup through the base preset, typed reads of key lines, writing one key, setting over a
// selection.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "preset_props.h"
#include "util.h"
#include "xmalloc.h"

char preset_Missing[] = "Missing preset";

namespace {

constexpr int PATH_MAX_BYTES = 1024;
// A text read keeps at most this many bytes of the value.
constexpr size_t TEXT_READ_MAX = 102399;
// Longest line a setter composes, line end included.
constexpr size_t NUMBER_LINE_MAX = 1023;
constexpr size_t TEXT_LINE_MAX = 262143;

// Keys whose first found text a preset caches; writing or removing the key forgets the cache.
struct CachedKey {
    const char *key;
    char *Preset::*field;
};
constexpr CachedKey cached_keys[] = {
    {"PresetName", &Preset::name},
    {"Preset_Notes", &Preset::comment},
    {"Schedule_Run_From", &Preset::runfrom},
    {"Schedule_Run_To", &Preset::runto},
};

Value *own_value(Preset *ptr, const char *key) { return preset_own(ptr, key); }

const char *last_line(const Value *value)
{
    return value ? value_line(value, value_length(value) - 1) : nullptr;
}

// The text after the first "=" of the Value's last line; null without a line or an "=".
const char *number_text(const Value *value)
{
    const char *line = last_line(value);
    const char *eq = line ? strchr(line, '=') : nullptr;
    return eq ? eq + 1 : nullptr;
}

// A base name is a path below the base folder, whichever separator it uses; a ".." step could
// climb out of it to any file the user may read. (Links inside the folder are the folder owner's.)
bool below_base_folder(const char *name)
{
    for (const char *step = name;; step++) {
        size_t len = strcspn(step, "/\\");
        if (len == 2 && step[0] == '.' && step[1] == '.')
            return false;
        step += len;
        if (!*step)
            return true;
    }
}

// Loads the base preset `name` into the manager's cache, or marks it missing; answers the cache
// entry.
void *load_base(Preset *ptr, maptable *cache, const char *name)
{
    char path[PATH_MAX_BYTES];
    int n = snprintf(path, sizeof path, "%s%s.txt", ptr->basedir, name);
    Preset *base = nullptr;
    // Refused like a missing base: its defaults apply and the reason stays in the error buffer. A
    // cut path would name some other file, so a name that does not fit counts as missing too.
    if (!below_base_folder(name)) {
        out_errf(ptr->err, 0, "Base preset %s is outside the base folder", name);
    } else if (n >= 0 && n < PATH_MAX_BYTES) {
        // Names written on Windows use backslashes; they only stay when the directory itself does.
        if (!strchr(ptr->basedir, '\\'))
            for (char *p = path; *p; p++)
                if (*p == '\\')
                    *p = '/';
        base = preset_new_from_file_objman(path, ptr->vars, ptr->objman);
    }
    void *entry = base ? static_cast<void *>(base) : static_cast<void *>(preset_Missing);
    // Without room in the cache the answer still holds; the name is merely looked for again next
    // time.
    maptable_put(cache, name, entry);
    return entry;
}

// Composes DQ key = value DQ CR LF, interned. An overlong value is cut, never the closing quote and
// line end, so the record still reads back as one setting.
char *key_line(Preset *ptr, const char *key, const char *value, size_t limit)
{
    size_t keylen = strlen(key);
    size_t vallen = strlen(value);
    size_t frame = keylen + 5;
    if (frame + vallen > limit)
        vallen = frame < limit ? limit - frame : 0;
    char *line = static_cast<char *>(xmalloc(frame + vallen + 1));
    if (!line) {
        out_oom(ptr->err);
        return nullptr;
    }
    char *p = line;
    *p++ = '"';
    memcpy(p, key, keylen);
    p += keylen;
    *p++ = '=';
    memcpy(p, value, vallen);
    p += vallen;
    memcpy(p, "\"\r\n", 4);
    char *interned = objman_add_string(ptr->objman, line);
    xfree(line);
    return interned;
}

int write_line(Preset *ptr, const char *key, const char *value, size_t limit)
{
    if (!preset_remove(ptr, key))
        return 0;
    char *line = key_line(ptr, key, value, limit);
    if (!line)
        return 0;
    ptr->edited = 1;
    return preset_add(ptr, line);
}

template <typename T>
int set_over(Preset *ptr, const char *key, T val, const int *list, int len,
             int (*write)(Preset *, const char *, T))
{
    ptr->edited = 1;
    if (!ptr->children)
        return write(ptr, key, val);
    int count = vector_length(ptr->children);
    for (int i = 0; list && i < len; i++) {
        if (list[i] < 0 || list[i] >= count)
            return 0;
        Preset *child = static_cast<Preset *>(vector_elementat(ptr->children, list[i]));
        if (!child || !write(child, key, val))
            return 0;
    }
    return 1;
}

int write_bool(Preset *ptr, const char *key, int val)
{
    return preset_add_prefix_str(ptr, key, val ? "True" : "False");
}

} // namespace

bool value_textspan(const Value *value, const char **start, size_t *len)
{
    const char *text = number_text(value);
    const char *quote = text ? strrchr(text, '"') : nullptr;
    if (!quote)
        return false;
    *start = text;
    *len = static_cast<size_t>(quote - text);
    return true;
}

Value *preset_get(Preset *ptr, const char *key, int follow)
{
    Value *value = own_value(ptr, key);
    if (value || !follow || !ptr->basedir)
        return value;
    maptable *cache = static_cast<maptable *>(objman_get(ptr->objman, PRESETMAP_TYPE));
    if (!cache)
        return nullptr;
    char *name = preset_forlabel_follow(ptr, "Base_Preset", 0);
    if (!name)
        return nullptr;
    void *entry;
    if (!maptable_find(cache, name, &entry))
        entry = load_base(ptr, cache, name);
    if (entry == preset_Missing)
        return nullptr;
    // One level only: the base preset's own base is not consulted.
    return own_value(static_cast<Preset *>(entry), key);
}

char *preset_forlabel_follow(Preset *ptr, const char *label, int follow)
{
    const char *start;
    size_t len;
    if (!value_textspan(preset_get(ptr, label, follow), &start, &len))
        return nullptr;
    if (len > TEXT_READ_MAX)
        len = TEXT_READ_MAX;
    char *text = xstrndup(start, len);
    if (!text) {
        out_oom(ptr->err);
        return nullptr;
    }
    char *interned = objman_add_string(ptr->objman, text);
    xfree(text);
    return interned;
}

int preset_hastext(Preset *ptr, const char *label, int follow)
{
    const char *start;
    size_t len;
    return value_textspan(preset_get(ptr, label, follow), &start, &len);
}

char *preset_forlabel(Preset *ptr, const char *label)
{
    return preset_forlabel_follow(ptr, label, 1);
}

char *preset_strprop(Preset *ptr, const char *prop, const char *def_val)
{
    char *text = preset_forlabel(ptr, prop);
    if (text || !def_val)
        return text;
    // Defaults are interned like every other answer; without memory the constant itself will do.
    char *interned = objman_add_string(ptr->objman, def_val);
    return interned ? interned : const_cast<char *>(def_val);
}

int preset_boolprop(Preset *ptr, const char *prop, int def_val)
{
    return strcmp(preset_strprop(ptr, prop, def_val ? "True" : "False"), "True") == 0;
}

long double preset_floatprop(Preset *ptr, const char *prop, long double def_val)
{
    Value *value = preset_get(ptr, prop, 1);
    return value ? value_getld(value) : def_val;
}

int preset_intprop(Preset *ptr, const char *prop, int def_val)
{
    Value *value = preset_get(ptr, prop, 1);
    // Narrowed to the low 32 bits, so a line without a number (INTMAX_MIN) reads as 0.
    return value ? static_cast<int>(static_cast<uint32_t>(value_getint(value))) : def_val;
}

intmax_t value_getint(Value *value) { return util_getint(number_text(value), nullptr); }

long double value_getld(Value *value)
{
    const char *text = number_text(value);
    if (!text)
        return util_getld(nullptr);
    const char *p = text;
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    const char *sign = p;
    if (*p == '+' || *p == '-')
        p++;
    // Decimal notation only: words such as "inf" or "nan" are not numbers here.
    if (!isdigit(static_cast<unsigned char>(*p)) &&
        !(*p == '.' && isdigit(static_cast<unsigned char>(p[1]))))
        return util_getld(nullptr);
    // Nor is a hexadecimal "0x..": it reads as the decimal 0 in front of the x.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return *sign == '-' ? -0.0L : 0.0L;
    return util_getld(text);
}

char *value_getstr(Value *value, char *buf, int buflen)
{
    const char *start;
    size_t len;
    if (!buf || buflen <= 0 || !value_textspan(value, &start, &len))
        return nullptr;
    if (len > static_cast<size_t>(buflen) - 1)
        len = static_cast<size_t>(buflen) - 1;
    memcpy(buf, start, len);
    buf[len] = '\0';
    return buf;
}

int preset_remove(Preset *ptr, const char *key)
{
    for (const CachedKey &cached : cached_keys)
        if (strcmp(cached.key, key) == 0)
            ptr->*cached.field = nullptr;
    if (!own_value(ptr, key))
        return 1;
    // The dropped Value stays with the manager, which frees it.
    if (!preset_drop_key(ptr, key))
        return 0;
    ptr->edited = 1;
    return 1;
}

int preset_add_prefix_int(Preset *ptr, const char *prefix, int val)
{
    char text[16];
    snprintf(text, sizeof text, "%d", val);
    return write_line(ptr, prefix, text, NUMBER_LINE_MAX);
}

int preset_add_prefix_ld(Preset *ptr, const char *prefix, long double val)
{
    char text[64];
    // Files always carry a decimal point, whatever locale the host program runs in.
    locale_t loc = util_c_locale();
    locale_t previous = loc ? uselocale(loc) : static_cast<locale_t>(0);
    snprintf(text, sizeof text, "%0.10g", static_cast<double>(util_round(val)));
    if (loc)
        uselocale(previous);
    return write_line(ptr, prefix, text, NUMBER_LINE_MAX);
}

int preset_add_prefix_str(Preset *ptr, const char *prefix, const char *val)
{
    if (!preset_text_fits(ptr->err, val, "%s", prefix))
        return 0;
    return write_line(ptr, prefix, val ? val : "", TEXT_LINE_MAX);
}

int preset_set_generic_int(Preset *ptr, const char *key, int val, const int *list, int len)
{
    return set_over(ptr, key, val, list, len, preset_add_prefix_int);
}

int preset_set_generic_ld(Preset *ptr, const char *key, long double val, const int *list, int len)
{
    return set_over(ptr, key, val, list, len, preset_add_prefix_ld);
}

int preset_set_generic_str(Preset *ptr, const char *key, const char *val, const int *list, int len)
{
    return set_over(ptr, key, val, list, len, preset_add_prefix_str);
}

int preset_set_generic_bool(Preset *ptr, const char *key, int val, const int *list, int len)
{
    return set_over(ptr, key, val, list, len, write_bool);
}

void preset_forget_runtime(Preset *ptr)
{
    ptr->childruntime = 0;
    ptr->dwell = 0;
    for (int i = 0; ptr->children && i < vector_length(ptr->children); i++) {
        Preset *child = static_cast<Preset *>(vector_elementat(ptr->children, i));
        if (child) {
            child->dwell = 0;
            child->childruntime = 0;
        }
    }
}

char *preset_filename(Preset *ptr) { return ptr->filename; }

vector *out_newlist(Out *err)
{
    vector *list = vector_pointer_init(0);
    if (!list)
        out_oom(err);
    return list;
}

vector *preset_newlist(Preset *ptr) { return out_newlist(ptr->err); }
