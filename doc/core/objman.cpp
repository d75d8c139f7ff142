// The object manager owns every object of a document or run, by type, and releases them together.
#include "objman.h"

#include <cstdio>
#include <cstring>

#include "freq.h"
#include "util.h"
#include "xmalloc.h"

namespace {

constexpr const char *STRING_TYPE = "objman_String";

void free_nothing(void *) {}

ObjData *objdata(ObjMan *objman, const char *type)
{
    if (!objman || !objman->map || !type)
        return nullptr;
    if (objman->last && strcmp(objman->last->type, type) == 0)
        return objman->last;
    void *data;
    if (!maptable_find(objman->map, type, &data))
        return nullptr;
    objman->last = static_cast<ObjData *>(data);
    return objman->last;
}

void objdata_free(ObjData *data)
{
    if (!data)
        return;
    vector_free(data->list);
    xfree(data->type);
    xfree(data);
}

int release_objects(const char *, void *value, void *)
{
    ObjData *data = static_cast<ObjData *>(value);
    int count = vector_length(data->list);
    for (int i = 0; i < count; i++)
        data->freeproc(vector_elementat(data->list, i));
    objdata_free(data);
    return 0;
}

int release_freq(const char *, void *value, void *)
{
    freq_free(static_cast<Freq *>(value));
    return 0;
}

bool is_registered(ObjMan *objman, const void *value)
{
    return maptable_find(objman->ptrs, static_cast<const char *>(value), nullptr);
}

} // namespace

ObjMan *objman_new(void)
{
    // Every field starts zeroed, so when a later step fails, objman_free gets null for each part
    // that was never made.
    ObjMan *objman = static_cast<ObjMan *>(xcalloc(1, sizeof(ObjMan)));
    if (!objman)
        return nullptr;
    bool ok = (objman->err = out_new()) != nullptr &&
              (objman->map = maptable_create(0)) != nullptr &&
              (objman->ptrs = maptable_create(0)) != nullptr;
    if (ok) {
        // Pointer mode has to be set while the table is still empty, so it is set before any
        // object is added.
        maptable_set_keys_are_pointers(objman->ptrs);
        ok = (objman->freqs = maptable_create(0)) != nullptr;
    }
    if (ok) {
        // The frequency keys are interned strings that live as long as the manager, so the table
        // refers to them instead of copying them; this is set before the first put.
        maptable_copy_keys(objman->freqs, 0);
        ok = objman_register(objman, STRING_TYPE, free_nothing) &&
             (objman->uniq = uniq_new()) != nullptr;
    }
    if (!ok) {
        objman_free(objman);
        return nullptr;
    }
    return objman;
}

void objman_free(ObjMan *objman)
{
    if (!objman)
        return;
    out_free(objman->err);
    // Types go in the slot order of the type table (the hashes of their names, not registration),
    // so no release routine may use another type's objects; the strings and arena outlive them all.
    maptablefree(objman->map, release_objects, nullptr);
    // The address index owns no values: each object in it was already released through its type's
    // list above.
    maptable_free(objman->ptrs);
    maptablefree(objman->freqs, release_freq, nullptr);
    uniq_free(objman->uniq);
    // The arena goes last because release routines may still read records that objman_alloc handed
    // out.
    arena_release(&objman->arena);
    xfree(objman);
}

// A type is registered once: registering it again would orphan the objects already listed.
int objman_register(ObjMan *objman, const char *type, objman_freeproc freeproc)
{
    // The objdata lookup rejects a type that is already registered, so its existing list is never
    // replaced.
    if (!objman || !type || !freeproc || objdata(objman, type))
        return 0;
    ObjData *data = static_cast<ObjData *>(xcalloc(1, sizeof(ObjData)));
    if (!data)
        return 0;
    data->freeproc = freeproc;
    data->type = xstrdup(type);
    data->list = vector_pointer_init(0);
    // On any failure, objdata_free undoes the partly built record; its list is still empty, so no
    // object is lost.
    if (!data->type || !data->list || maptable_put(objman->map, type, data) == MAPTABLE_FAILED) {
        objdata_free(data);
        return 0;
    }
    return 1;
}

int objman_add(ObjMan *objman, const char *type, void *value)
{
    if (!objman || !value)
        return 0;
    // The duplicate check comes before the append, so a rejected object leaves both the list and
    // the index unchanged.
    if (is_registered(objman, value)) {
        fputs("Object added twice\r\n", stderr);
        fflush(stderr);
        return 0;
    }
    ObjData *data = objdata(objman, type);
    if (!data || vector_append_element(data->list, value) < 0)
        return 0;
    if (maptable_put(objman->ptrs, static_cast<const char *>(value), value) == MAPTABLE_FAILED) {
        // If the index insert fails, the element just appended is popped again, so the list and
        // the index stay in step and the caller keeps the object.
        vector_remove_elementat(data->list, vector_length(data->list) - 1);
        return 0;
    }
    return 1;
}

void *objman_alloc(ObjMan *objman, size_t size)
{
    return objman ? arena_alloc(&objman->arena, size) : nullptr;
}

int objman_keep(ObjMan *objman, const char *type, void *value)
{
    // Unlike objman_add, this does not enter the object in the address index, so it is neither
    // checked for duplicates nor found there by objman_remove.
    ObjData *data = objdata(objman, type);
    return data && vector_append_element(data->list, value) >= 0;
}

int objman_remove(ObjMan *objman, const char *type, void *value)
{
    ObjData *data = objdata(objman, type);
    if (!data)
        return 0;
    // An object that is not listed gives -1 here and is skipped, yet the call still answers 1.
    int i = vector_element_index(data->list, value);
    if (i >= 0) {
        vector_remove_elementat(data->list, i);
        // The manager no longer owns it, so it may be added again later.
        maptable_remove(objman->ptrs, static_cast<const char *>(value));
    }
    return 1;
}

void *objman_get(ObjMan *objman, const char *type)
{
    ObjData *data = objdata(objman, type);
    // Only a list of exactly one object answers: a list of zero or two objects gives null.
    if (!data || vector_length(data->list) != 1)
        return nullptr;
    return vector_elementat(data->list, 0);
}

char *objman_add_string(ObjMan *objman, const char *str)
{
    if (!objman || !str)
        return nullptr;
    char *s = uniq_string(objman->uniq, str);
    // On failure, "Out of memory" is appended to the manager's error text, and null is passed on
    // to the caller.
    if (!s)
        out_oom(objman->err);
    return s;
}

Uniq *objman_uniq(ObjMan *objman) { return objman ? objman->uniq : nullptr; }

Out *objman_err(ObjMan *objman) { return objman ? objman->err : nullptr; }
