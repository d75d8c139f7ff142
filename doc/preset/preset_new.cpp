// Creating presets from line lists and files, their ownership, and the manager set up for presets.
#include <cstring>

#include "preset.h"
#include "xmalloc.h"

namespace {

// Release routines in the manager's shape.
void preset_release(void *object)
{
    Preset *ptr = static_cast<Preset *>(object);
    // The manager is being freed already; a preset that owns it must not free it a second time.
    ptr->freeobjman = 0;
    preset_free(ptr);
}

void value_release(void *object) { value_free(static_cast<Value *>(object)); }
void map_release(void *object) { maptable_free(static_cast<maptable *>(object)); }

} // namespace

int preset_register(ObjMan *objman)
{
    if (!objman_register(objman, PRESET_TYPE, preset_release) ||
        !objman_register(objman, VALUE_TYPE, value_release) ||
        !objman_register(objman, PRESETMAP_TYPE, map_release))
        return 0;
    // The cache of base presets by name; it copies its keys and does not own the presets.
    maptable *cache = maptable_create(0);
    if (!cache)
        return 0;
    if (!objman_add(objman, PRESETMAP_TYPE, cache)) {
        maptable_free(cache);
        return 0;
    }
    return 1;
}

ObjMan *preset_mkobjman(void)
{
    ObjMan *objman = objman_new();
    if (objman && !preset_register(objman)) {
        objman_free(objman);
        return nullptr;
    }
    return objman;
}

namespace {

int fill_single(Preset *ptr, vector *list)
{
    ptr->copy = list;
    // The lines are grouped by key when something first asks for a key.
    if (!(ptr->prefixes = keytable_new(ptr, list)))
        return 0;
    // Asked of few presets (merges), so looked up on first use (preset_isjun5).
    ptr->isJun5 = -1;
    return 1;
}

int fill_chain(Preset *ptr, vector *lists)
{
    ptr->childrenlist = lists;
    if (!(ptr->prefixes = keytable_new(ptr, nullptr)))
        return 0;
    if (!(ptr->children = vector_pointer_init(0)))
        return out_oom(ptr->err);
    for (int i = 0; i < vector_length(lists); i++) {
        Preset *child =
            preset_new_objman_base(static_cast<vector *>(vector_elementat(lists, i)), ptr->filename,
                                   ptr->vars, 0, ptr->objman, ptr->basedir);
        if (!child)
            return 0;
        if (vector_append_element(ptr->children, child) < 0)
            return out_oom(ptr->err);
    }
    return 1;
}

} // namespace

Preset *preset_new_objman_base(vector *list, const char *filename, maptable *vars, int havechildren,
                               ObjMan *objman, const char *base)
{
    Out *err = objman_err(objman);
    Preset *ptr = static_cast<Preset *>(xcalloc(1, sizeof(Preset)));
    if (!ptr) {
        out_oom(err);
        return nullptr;
    }
    // Registered first: from here on the manager frees the record whatever fails later.
    if (!objman_add(objman, PRESET_TYPE, ptr)) {
        xfree(ptr);
        out_oom(err);
        return nullptr;
    }
    ptr->objman = objman;
    ptr->err = err;
    ptr->unique = objman_uniq(objman);
    ptr->vars = vars;
    ptr->repeatchain = -1;
    bool ok = (!filename || (ptr->filename = objman_add_string(objman, filename))) &&
              (!base || (ptr->basedir = objman_add_string(objman, base)));
    if (ok)
        ok = havechildren ? fill_chain(ptr, list) : fill_single(ptr, list);
    if (!ok) {
        // The lists stay the caller's; the half-made record is left to the manager without them.
        ptr->copy = nullptr;
        ptr->childrenlist = nullptr;
        return nullptr;
    }
    return ptr;
}

Preset *preset_new_objman(vector *list, const char *filename, maptable *vars, int havechildren,
                          ObjMan *objman)
{
    return preset_new_objman_base(list, filename, vars, havechildren, objman, nullptr);
}

int preset_isjun5(Preset *ptr)
{
    if (ptr->isJun5 < 0) {
        ptr->isJun5 = 0;
        for (int i = 0; ptr->copy && i < vector_length(ptr->copy); i++) {
            const char *line = static_cast<const char *>(vector_elementat(ptr->copy, i));
            if (line[0] && strncmp(line + 1, "Label17=", 8) == 0)
                ptr->isJun5 = 1;
        }
    }
    return ptr->isJun5;
}

void preset_ownlist(Preset *ptr)
{
    if (ptr->children)
        ptr->freechildren = 1;
    else
        ptr->freelist = 1;
}

void preset_free(Preset *ptr)
{
    if (!ptr)
        return;
    if (ptr->freelist && ptr->copy)
        vector_free(ptr->copy);
    if (ptr->children)
        vector_free(ptr->children);
    if (ptr->childrenlist) {
        if (ptr->freechildren)
            for (int i = 0; i < vector_length(ptr->childrenlist); i++)
                vector_free(static_cast<vector *>(vector_elementat(ptr->childrenlist, i)));
        if (ptr->sharedlist != SHARED_BORROWED)
            vector_free(ptr->childrenlist);
    }
    if (ptr->freeobjman && ptr->objman) {
        objman_remove(ptr->objman, PRESET_TYPE, ptr);
        objman_free(ptr->objman);
    }
    xfree(ptr);
}

namespace {

// Fills the name cache with the value text of the last "PresetName" record (after its "=", up to
// its last quote); a record without a closing quote leaves it empty. 0 only when memory runs out.
int cache_name(Preset *ptr)
{
    Value *value = preset_own(ptr, "PresetName");
    if (!value || value_length(value) < 1)
        return 1;
    const char *start;
    size_t len;
    if (!value_textspan(value, &start, &len))
        return 1;
    char *text = xstrndup(start, len);
    if (!text)
        return out_oom(ptr->err);
    ptr->name = objman_add_string(ptr->objman, text);
    xfree(text);
    return ptr->name != nullptr;
}

} // namespace

Preset *preset_new_from_file_objman_base(const char *filename, maptable *vars, ObjMan *objman,
                                         const char *base)
{
    int havechildren = 0;
    vector *list = openfile(filename, &havechildren, objman);
    if (!list)
        return nullptr;
    Preset *ptr = preset_new_objman_base(list, filename, vars, havechildren, objman, base);
    if (!ptr) {
        preset_free_read(list, havechildren);
        return nullptr;
    }
    preset_ownlist(ptr);
    if (!ptr->children && !cache_name(ptr))
        return nullptr;
    return ptr;
}

Preset *preset_new_from_file_objman(const char *filename, maptable *vars, ObjMan *objman)
{
    return preset_new_from_file_objman_base(filename, vars, objman, nullptr);
}

Preset *preset_new_from_file_plus(const char *filename, Preset *old)
{
    return preset_new_from_file_objman(filename, old->vars, old->objman);
}

Preset *preset_new_from_preset(vector *list, const char *filename, Preset *old)
{
    return preset_new_objman_base(list, filename, old->vars, 0, old->objman, old->basedir);
}

namespace {

void copy_error(ObjMan *objman, char *errstr, int errlen)
{
    if (!errstr || errlen <= 0)
        return;
    snprintf(errstr, static_cast<size_t>(errlen), "%s", out_string(objman_err(objman)));
}

} // namespace

Preset *preset_open_obj_base(const char *filename, char *errstr, int errlen, ObjMan *objman,
                             const char *dir)
{
    Preset *ptr = preset_new_from_file_objman_base(filename, nullptr, objman, dir);
    if (!ptr)
        copy_error(objman, errstr, errlen);
    return ptr;
}

Preset *preset_open_obj(const char *filename, char *errstr, int errlen, ObjMan *objman)
{
    return preset_open_obj_base(filename, errstr, errlen, objman, nullptr);
}

Preset *preset_open(const char *filename, char *err, int errlen)
{
    ObjMan *objman = preset_mkobjman();
    if (!objman) {
        if (err && errlen > 0)
            snprintf(err, static_cast<size_t>(errlen), "%s", "Out of memory");
        return nullptr;
    }
    Preset *ptr = preset_open_obj(filename, err, errlen, objman);
    if (!ptr) {
        objman_free(objman);
        return nullptr;
    }
    ptr->freeobjman = 1;
    return ptr;
}

Preset *preset_new_from_file(const char *filename, maptable *vars)
{
    ObjMan *objman = preset_mkobjman();
    if (!objman)
        return nullptr;
    Preset *ptr = preset_new_from_file_objman(filename, vars, objman);
    if (!ptr) {
        objman_free(objman);
        return nullptr;
    }
    ptr->freeobjman = 1;
    return ptr;
}
