// Typed settings of a preset: key lookup through the base preset, typed reads with defaults,
// writing one key, setting over a selection of children, and one getter and setter per row of
// preset_props.def.
#ifndef DOC_PRESET_PROPS_H
#define DOC_PRESET_PROPS_H

#include <cstdint>

#include "preset.h"

// The value a getter answers and a setter takes, by kind of row.
#define PRESET_GETTYPE_INT int
#define PRESET_GETTYPE_FLAG int
#define PRESET_GETTYPE_LD long double
#define PRESET_GETTYPE_STR char *
#define PRESET_GETTYPE_STRC char *
#define PRESET_SETTYPE_INT int
#define PRESET_SETTYPE_FLAG int
#define PRESET_SETTYPE_LD long double
#define PRESET_SETTYPE_STR const char *
#define PRESET_SETTYPE_STRC const char *

// Getters: text answers are interned by the preset's manager and never freed by the caller.
#define PRESET_PROP(kind, get, set, key, def) PRESET_GETTYPE_##kind preset_##get(Preset *ptr);
#define PRESET_PROP_READONLY(kind, get, set, key, def)                                             \
    PRESET_GETTYPE_##kind preset_##get(Preset *ptr);
#include "preset_props.def"
#undef PRESET_PROP

// Setters: 1 or 0. On a chain the value goes into the children listed; a single preset takes it
// itself.
#define PRESET_PROP(kind, get, set, key, def)                                                      \
    int preset_##set(Preset *ptr, PRESET_SETTYPE_##kind val, const int *list, int len);
#include "preset_props.def"
#undef PRESET_PROP

// What a base-preset cache holds for a name whose file could not be read.
extern char preset_Missing[];

// Key lookup: the key's Value, from the base preset too when `follow` is set and the preset lacks
// it.
Value *preset_get(Preset *ptr, const char *key, int follow);
char *preset_forlabel(Preset *ptr, const char *label);
char *preset_forlabel_follow(Preset *ptr, const char *label, int follow);
// 1 when the key has a readable text (a last line with "=" and a closing quote).
int preset_hastext(Preset *ptr, const char *label, int follow);

// Typed reads with a default for an absent key, following the base preset.
char *preset_strprop(Preset *ptr, const char *prop, const char *def_val);
int preset_boolprop(Preset *ptr, const char *prop, int def_val);
long double preset_floatprop(Preset *ptr, const char *prop, long double def_val);
int preset_intprop(Preset *ptr, const char *prop, int def_val);

// Readings of a Value's last line: INTMAX_MIN or NaN when there is no number; value_getstr copies
// the text into `buf` (at most buflen - 1 bytes and a NUL) and answers null when the line has none.
intmax_t value_getint(Value *value);
long double value_getld(Value *value);
char *value_getstr(Value *value, char *buf, int buflen);

// Writing one key of the preset's own table: the key is replaced by one line holding the value.
int preset_remove(Preset *ptr, const char *key);
int preset_add_prefix_int(Preset *ptr, const char *prefix, int val);
int preset_add_prefix_ld(Preset *ptr, const char *prefix, long double val);
int preset_add_prefix_str(Preset *ptr, const char *prefix, const char *val);

// Setting over a selection: every setter ends here.
int preset_set_generic_int(Preset *ptr, const char *key, int val, const int *list, int len);
int preset_set_generic_ld(Preset *ptr, const char *key, long double val, const int *list, int len);
int preset_set_generic_str(Preset *ptr, const char *key, const char *val, const int *list, int len);
int preset_set_generic_bool(Preset *ptr, const char *key, int val, const int *list, int len);

// Forgets the cached run times of the preset and of its children.
void preset_forget_runtime(Preset *ptr);

char *preset_filename(Preset *ptr);

// A new empty vector of pointers, or null after "Out of memory" in the error buffer.
vector *out_newlist(Out *err);
vector *preset_newlist(Preset *ptr);

#endif
