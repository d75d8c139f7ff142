// String interner: the first copy of each distinct text is kept; later lookups answer it.
#include "uniq.h"

#include "xmalloc.h"

Uniq *uniq_new(void)
{
    Uniq *uniq = static_cast<Uniq *>(xcalloc(1, sizeof(Uniq)));
    if (!uniq)
        return nullptr;
    // Keys are the stored copies themselves, so the map must not copy them.
    uniq->unique = maptable_create(0);
    if (!uniq->unique) {
        xfree(uniq);
        return nullptr;
    }
    maptable_copy_keys(uniq->unique, 0);
    return uniq;
}

char *uniq_string(Uniq *uniq, const char *str)
{
    if (!uniq || !str)
        return nullptr;
    // Records can be long: hash the text once for both the lookup and the entry.
    uint32_t hash = maptable_hash(str);
    void *found = maptable_get_hashed(uniq->unique, str, hash);
    if (found && found != MAPTABLE_FAILED)
        return static_cast<char *>(found);
    if (!uniq->strings && !(uniq->strings = vector_string_init(0)))
        return nullptr;
    if (vector_append_element(uniq->strings, str) < 0)
        return nullptr;
    char *copy = static_cast<char *>(vector_elementat(uniq->strings, vector_length(uniq->strings) - 1));
    // If the lookup entry cannot be made the copy is still valid; a later lookup merely stores another.
    maptable_put_hashed(uniq->unique, copy, copy, hash);
    return copy;
}

void uniq_free(Uniq *uniq)
{
    if (!uniq)
        return;
    maptable_free(uniq->unique);
    vector_free(uniq->strings);
    xfree(uniq);
}
