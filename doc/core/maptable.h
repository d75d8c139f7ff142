// Open-addressing hash table keyed by NUL-terminated strings or, in pointer mode, by addresses.
#ifndef DOC_MAPTABLE_H
#define DOC_MAPTABLE_H

#include <cstdint>

#include "doc_export.h"
#include "vector.h"

struct maptable;

struct maptable_procs {
    void (*mp_free)(maptable *table, void *value, void *context);
};

struct mapelement {
    const char *me_key;
    void *me_value;
    uint32_t me_hash;
};

struct maptable {
    int mt_count;
    int mt_allocated;
    int mt_freevalues;
    int mt_dont_malloc_keys;
    int mt_keys_are_pointers;
    int mt_contains_strings;
    void *mt_context;
    mapelement *mt_table;
    const maptable_procs *mt_procs;
};

// -1 as a pointer: the failure answer of put, get and remove.
#define MAPTABLE_FAILED ((void *)(intptr_t)-1)

typedef int (*maptable_enumproc)(const char *key, void *value, void *context);

// These four are also part of the merge interface, so they keep C linkage and are exported.
extern "C" {
DOC_API maptable *maptable_string_create(int size);
DOC_API void *maptable_put(maptable *map, const char *key, void *value);
DOC_API void *maptable_get(maptable *table, const char *key);
DOC_API void maptable_free(maptable *table);
}

maptable *maptable_create(int size);
maptable *maptable_special_create(int size, const maptable_procs *procs, void *context);
void *maptable_remove(maptable *table, const char *key);
int maptable_length(const maptable *map);
int maptable_enumerate(maptable *table, maptable_enumproc proc, void *context);
vector *maptable_keys(maptable *table, int copystrings);
void maptable_free_values(maptable *table);
void maptable_copy_keys(maptable *table, int copy);
void maptable_set_keys_are_pointers(maptable *table);
void maptable_clean(maptable *table);

// The hash of a text key, as stored in `me_hash`.
uint32_t maptable_hash(const char *key);
// Lookup and put with `hash` = maptable_hash(key) already known (ignored in pointer mode).
void *maptable_get_hashed(maptable *table, const char *key, uint32_t hash);
void *maptable_put_hashed(maptable *map, const char *key, void *value, uint32_t hash);

#endif
