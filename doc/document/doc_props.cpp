// Every setting over the current preset, one child or a selection, and written into a selection as
// one undoable step. The families are generated from the property lists of doc.h; each member hands
// its preset accessor to the one generic routine of its value kind.
#include <climits>
#include <cmath>
#include <cstring>

#include "doc_internal.h"
#include "preset_chain.h"
#include "preset_props.h"
#include "preset_runtime.h"
#include "preset_share.h"

namespace {

// The quiet NaN that marks a mixed or missing floating value.
double mixed_double()
{
    const uint64_t bits = 0x7FF8000000000000ULL;
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// A setting read over a selection: each child's value (doc_getit* by the getter's kind), whether
// the first child's value can be shared at all (a text it does not answer cannot), whether a
// further child's value keeps it shared (NaN never equals, so an unreadable number makes the
// selection mixed; so does a text a child does not answer), and the marker of a mixed value.
int value_of(Preset *chain, int index, doc_getint_fn get) { return doc_getit(chain, index, get); }
double value_of(Preset *chain, int index, doc_getld_fn get)
{
    return doc_getit_ld(chain, index, get);
}
const char *value_of(Preset *chain, int index, doc_getstr_fn get)
{
    return doc_getit_str(chain, index, get);
}

bool answered(int) { return true; }
bool answered(double) { return true; }
bool answered(const char *value) { return value != nullptr; }

bool shared_value(int next, int first) { return next == first; }
bool shared_value(double next, double first) { return next == first; }
bool shared_value(const char *next, const char *first) { return next && strcmp(next, first) == 0; }

template <class T> T marker();
template <> int marker<int>() { return INT_MIN; }
template <> double marker<double>() { return mixed_double(); }
template <> const char *marker<const char *>() { return nullptr; }

// The selection's first child, when reading over it makes sense at all.
bool first_listed(Doc *doc, const DocSelection &sel, Preset **chain)
{
    *chain = doc_cur(doc);
    return *chain && sel.len() > 0 && preset_ischain(*chain) &&
           preset_childat(*chain, sel.list()[0]);
}

// A fresh state for the setter; its children named in `list` are made private before they change.
Preset *state_for_setter(Doc *doc, const int *list, int len)
{
    Preset *copy = doc_newcopy(doc, list, len);
    if (copy && preset_ischain(copy) && !preset_unshare_list(copy, list, len))
        return nullptr;
    return copy;
}

template <typename Set, typename T> int set_over(Doc *doc, T val, const int *list, int len, Set set)
{
    DocSelection sel(list, len);
    if (!sel.ok())
        return doc ? out_oom(doc->out) : 0;
    Preset *copy = state_for_setter(doc, sel.list(), sel.len());
    if (!copy || !sel.fits(copy, doc->out))
        return 0;
    int ok = set(copy, val, sel.list(), sel.len());
    if (ok)
        doc->edited = 1;
    return ok;
}

} // namespace

Preset *doc_childfor(Preset *chain, int i, doc_getstr_fn get)
{
    // Reading a name that is not recorded writes the derived one into the child.
    if (get == preset_name)
        return preset_namedchild(chain, i);
    return preset_childat(chain, i);
}

Preset *doc_childat(Doc *doc, int i)
{
    Preset *cur = doc_cur(doc);
    if (!cur)
        return nullptr;
    return preset_ischain(cur) ? preset_childat(cur, i) : cur;
}

int doc_getinfo(Doc *doc, doc_getint_fn get)
{
    Preset *cur = doc_cur(doc);
    return cur ? get(cur) : INT_MIN;
}

double doc_getinfo_ld(Doc *doc, doc_getld_fn get)
{
    Preset *cur = doc_cur(doc);
    return cur ? (double)get(cur) : mixed_double();
}

const char *doc_getinfo_str(Doc *doc, doc_getstr_fn get)
{
    Preset *cur = doc_cur(doc);
    return cur ? get(cur) : nullptr;
}

int doc_getinfo_at(Doc *doc, int i, doc_getint_fn get)
{
    Preset *child = doc_childat(doc, i);
    return child ? get(child) : -1;
}

double doc_getinfo_ld_at(Doc *doc, int i, doc_getld_fn get)
{
    Preset *child = doc_childat(doc, i);
    return child ? (double)get(child) : -1.0;
}

const char *doc_getstr_at(Doc *doc, int i, doc_getstr_fn get)
{
    Preset *cur = doc_cur(doc);
    if (!cur)
        return nullptr;
    if (!preset_ischain(cur))
        return get(cur);
    Preset *child = doc_childfor(cur, i, get);
    return child ? get(child) : nullptr;
}

int doc_getit(Preset *chain, int index, doc_getint_fn get)
{
    Preset *child = preset_childat(chain, index);
    return child ? get(child) : -1;
}

double doc_getit_ld(Preset *chain, int index, doc_getld_fn get)
{
    Preset *child = preset_childat(chain, index);
    return child ? (double)get(child) : -1.0;
}

const char *doc_getit_str(Preset *chain, int index, doc_getstr_fn get)
{
    Preset *child = doc_childfor(chain, index, get);
    return child ? get(child) : nullptr;
}

namespace {

// The value a selection shares, or the marker when its children differ or it names none.
template <class Get> auto loop_children(Doc *doc, const int *list, int len, Get get)
{
    using T = decltype(value_of(nullptr, 0, get));
    Preset *chain;
    DocSelection sel(list, len);
    if (!first_listed(doc, sel, &chain))
        return marker<T>();
    const T first = value_of(chain, sel.list()[0], get);
    for (int i = 1; answered(first) && i < sel.len(); i++)
        if (!shared_value(value_of(chain, sel.list()[i], get), first))
            return marker<T>();
    return first;
}

} // namespace

int doc_loopchildren(Doc *doc, const int *list, int len, doc_getint_fn get)
{
    return loop_children(doc, list, len, get);
}

double doc_loopchildren_ld(Doc *doc, const int *list, int len, doc_getld_fn get)
{
    return loop_children(doc, list, len, get);
}

const char *doc_loopchildren_str(Doc *doc, const int *list, int len, doc_getstr_fn get)
{
    return loop_children(doc, list, len, get);
}

int doc_setpropint(Doc *doc, int val, const int *list, int len, doc_setint_fn set)
{
    return set_over(doc, val, list, len, set);
}

int doc_setpropdouble(Doc *doc, double val, const int *list, int len, doc_setld_fn set)
{
    return set_over(doc, (long double)val, list, len, set);
}

int doc_setpropstr(Doc *doc, const char *val, const int *list, int len, doc_setstr_fn set)
{
    return set_over(doc, val, list, len, set);
}

// Where doc_setamplitude and the other settings functions are defined: nowhere by name. doc.h lists
// every setting once (DOC_FLOAT_PROPERTIES, DOC_INT_PROPERTIES, DOC_STRING_PROPERTIES), and the
// DOC_DEFINE_* families below expand each listed X into doc_X, doc_Xat, doc_Xchildren and doc_setX;
// doc_setamplitude is DOC_DEFINE_FLOAT(amplitude).
//
// The preset setter of X is reached as setter::X, a name made from the getter out of
// preset_props.def, since setter names do not all follow the getter's (the wobble settings' are
// preset_set_<getter>).
namespace setter {
#define PRESET_PROP(kind, get, set, key, def) constexpr auto get = preset_##set;
#include "preset_props.def"
#undef PRESET_PROP
} // namespace setter

#define DOC_DEFINE(X, T, SetT, getinfo, getat, loop, setprop)                                      \
    extern "C" T doc_##X(Doc *doc) { return getinfo(doc, preset_##X); }                            \
    extern "C" T doc_##X##at(Doc *doc, int i) { return getat(doc, i, preset_##X); }                \
    extern "C" T doc_##X##children(Doc *doc, const int *list, int len)                             \
    {                                                                                              \
        return loop(doc, list, len, preset_##X);                                                   \
    }                                                                                              \
    extern "C" int doc_set##X(Doc *doc, SetT value, const int *list, int len)                      \
    {                                                                                              \
        return setprop(doc, value, list, len, setter::X);                                          \
    }
#define DOC_DEFINE_FLOAT(X)                                                                        \
    DOC_DEFINE(X, double, double, doc_getinfo_ld, doc_getinfo_ld_at, doc_loopchildren_ld,          \
               doc_setpropdouble)
#define DOC_DEFINE_INT(X)                                                                          \
    DOC_DEFINE(X, int, int, doc_getinfo, doc_getinfo_at, doc_loopchildren, doc_setpropint)
#define DOC_DEFINE_STRING(X)                                                                       \
    DOC_DEFINE(X, const char *, const char *, doc_getinfo_str, doc_getstr_at,                      \
               doc_loopchildren_str, doc_setpropstr)

DOC_FLOAT_PROPERTIES(DOC_DEFINE_FLOAT)
DOC_INT_PROPERTIES(DOC_DEFINE_INT)
DOC_STRING_PROPERTIES(DOC_DEFINE_STRING)

namespace {

// Each setting's place among the fields of DocSettings, to mark those found mixed.
enum SettingField {
#define DOC_SETTING_FIELD(X) field_##X,
    DOC_FLOAT_PROPERTIES(DOC_SETTING_FIELD) DOC_INT_PROPERTIES(DOC_SETTING_FIELD)
        DOC_STRING_PROPERTIES(DOC_SETTING_FIELD)
#undef DOC_SETTING_FIELD
            setting_fields
};

// The settings of the selection's first child, or every marker when it names none.
void first_settings(Preset *chain, int index, DocSettings *out)
{
#define DOC_FIRST(X)                                                                               \
    out->X = chain ? value_of(chain, index, preset_##X) : marker<decltype(out->X)>();
    DOC_FLOAT_PROPERTIES(DOC_FIRST)
    DOC_INT_PROPERTIES(DOC_FIRST)
    DOC_STRING_PROPERTIES(DOC_FIRST)
#undef DOC_FIRST
}

// Compares child `index` with the values so far, as loop_children does: a setting that differs
// becomes its marker and is read no more. Answers how many settings are still shared.
int more_settings(Preset *chain, int index, DocSettings *out, bool *mixed, int shared)
{
#define DOC_NEXT(X)                                                                                \
    if (!mixed[field_##X] && !shared_value(value_of(chain, index, preset_##X), out->X)) {          \
        out->X = marker<decltype(out->X)>();                                                       \
        mixed[field_##X] = true;                                                                   \
        shared--;                                                                                  \
    }
    DOC_FLOAT_PROPERTIES(DOC_NEXT)
    DOC_INT_PROPERTIES(DOC_NEXT)
    DOC_STRING_PROPERTIES(DOC_NEXT)
#undef DOC_NEXT
    return shared;
}

} // namespace

extern "C" int doc_settingschildren(Doc *doc, const int *list, int len, DocSettings *out,
                                    size_t size)
{
    DocSettings all;
    Preset *chain;
    DocSelection sel(list, len);
    const bool listed = first_listed(doc, sel, &chain);
    first_settings(listed ? chain : nullptr, listed ? sel.list()[0] : 0, &all);
    if (listed) {
        // A child at a time, all its settings together: its key table stays in the cache.
        bool mixed[setting_fields] = {};
        int shared = setting_fields;
        // A value the first child does not answer is not compared, as loop_children has it.
#define DOC_UNANSWERED(X)                                                                          \
    if (!answered(all.X)) {                                                                        \
        mixed[field_##X] = true;                                                                   \
        shared--;                                                                                  \
    }
        DOC_STRING_PROPERTIES(DOC_UNANSWERED)
#undef DOC_UNANSWERED
        for (int i = 1; i < sel.len() && shared > 0; i++)
            shared = more_settings(chain, sel.list()[i], &all, mixed, shared);
    }
    if (out)
        memcpy(out, &all, size < sizeof all ? size : sizeof all);
    return listed ? 1 : 0;
}

extern "C" const char *doc_time(Doc *doc) { return doc_getinfo_str(doc, preset_time); }

extern "C" const char *doc_timeat(Doc *doc, int i) { return doc_getstr_at(doc, i, preset_time); }

extern "C" const char *doc_timechildren(Doc *doc, const int *list, int len)
{
    Preset *cur = doc_cur(doc);
    DocSelection sel(list, len);
    return cur ? preset_timechildren(cur, sel.list(), sel.len()) : nullptr;
}

extern "C" int doc_runtime(Doc *doc)
{
    Preset *cur = doc_cur(doc);
    return cur ? preset_runtime(cur) : -1;
}

extern "C" int doc_runtimeat(Doc *doc, int i) { return doc_getinfo_at(doc, i, preset_runtime); }

extern "C" char *doc_runtimestr(Doc *doc, char *str)
{
    Preset *cur = doc_cur(doc);
    return cur && str ? preset_runtimestr(cur, str) : nullptr;
}

extern "C" int doc_repeatchain(Doc *doc)
{
    Preset *cur = doc_cur(doc);
    return cur ? preset_repeatchain(cur) : 0;
}

extern "C" int doc_setrepeatchain(Doc *doc, int repeatchain, const int *list, int len)
{
    Preset *copy = doc_newcopy(doc, list, len);
    if (!copy || !preset_setrepeatchain(copy, repeatchain))
        return 0;
    doc->edited = 1;
    return 1;
}
