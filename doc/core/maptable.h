// Open-addressing hash table keyed by NUL-terminated strings or, in pointer mode, by addresses.
//
// Invariants: the slot count is 2^k - 1 and the table grows before it is three quarters full, so
// every probe ends at an empty slot; a key is held at most once; an operation that fails leaves the
// entries as they were. Enumeration order is slot order, which depends on the hashes and the size.
//
// Ownership, fixed when the table is made (before the first put):
//   keys   - copied on put and freed with their entry (`mt_copies_keys`, the default), or only
//            referred to, so the caller keeps them alive (maptable_copy_keys(t, 0), pointer mode);
//   values - handed back to the caller when they leave the table, unless the table releases them:
//            through `mp_free` when the procs have one, else with xfree under `mt_freevalues`;
//   string tables (`mt_contains_strings`) copy each value on put and free the copy.
//
// Answers: a lookup answers null both for an absent key and for a key holding null; maptable_find
// tells them apart. MAPTABLE_FAILED is the failure answer of put, get and remove: an unusable table
// (null, or a record without slots), or memory that ran out.
#ifndef DOC_MAPTABLE_H
#define DOC_MAPTABLE_H

#include <cstdint>

#include "doc_export.h"
#include "vector.h"

// merge.h exports the same definition; the compiler rejects a mismatch where both are included.
#define MAPTABLE_FAILED ((void *)-1)

struct maptable;

struct maptable_procs {
    // Releases a value leaving the table (replaced, removed, cleaned or freed); never given null.
    void (*mp_free)(maptable *table, void *value, void *context);
};

struct mapelement {
    const char *me_key; // null: the slot is empty
    void *me_value;
    uint32_t me_hash; // maptable_hash(me_key); 0 in pointer mode
};

struct maptable {
    int mt_count;             // occupied slots
    int mt_allocated;         // slots, 2^k - 1
    int mt_freevalues;        // values leaving the table are freed with xfree, when no mp_free
    int mt_copies_keys;       // text keys are copied and freed by the table
    int mt_keys_are_pointers; // keys are compared as addresses, never read, never copied
    int mt_contains_strings;  // values are texts the table copies on put and frees
    void *mt_context;         // handed to mp_free
    mapelement *mt_table;
    const maptable_procs *mt_procs;
};

typedef int (*maptable_enumproc)(const char *key, void *value, void *context);

// These four are also part of the merge interface, so they keep C linkage and are exported.
extern "C" {
// An empty string table of `size` entries or more: it copies keys and values and frees its copies.
// Null on exhaustion.
DOC_API maptable *maptable_string_create(int size);
// Stores `value` under `key` (a copying table keeps its copy of a key already there). Answers the
// value it replaced when the table does not release it, null when it did or there was none, and
// MAPTABLE_FAILED when the table is unusable, `key` is null or memory ran out (entries unchanged).
// Putting the very value already held releases nothing.
DOC_API void *maptable_put(maptable *map, const char *key, void *value);
// The value under `key`; null when the key (or `key` itself) is absent; MAPTABLE_FAILED only for an
// unusable table. Never allocates.
DOC_API void *maptable_get(maptable *table, const char *key);
// Releases every entry by the table's rules, then the table; null is allowed.
DOC_API void maptable_free(maptable *table);
}

// An empty table of `size` entries or more (0: a small default) that copies its keys and owns no
// values; null on exhaustion or an impossible size.
maptable *maptable_create(int size);
// maptable_create whose leaving values go to `procs`->mp_free with `context`; `procs` is not copied
// and must outlive the table.
maptable *maptable_special_create(int size, const maptable_procs *procs, void *context);
// 1 and the value in *value (when `value` is not null) when `key` is present, even holding null;
// 0 and null in *value when it is absent, `key` is null or the table is unusable. Never allocates.
int maptable_find(const maptable *map, const char *key, void **value);
// Takes `key` out and answers its value unless the table released it (then null); null when absent;
// MAPTABLE_FAILED when the table is unusable or memory ran out (the entry stays).
void *maptable_remove(maptable *table, const char *key);
// The number of entries.
int maptable_length(const maptable *map);
// Calls `proc` for each entry in slot order until it answers non-zero: then -1, else 0 (-1 also for
// an unusable table). `proc` must not put or remove.
int maptable_enumerate(maptable *table, maptable_enumproc proc, void *context);
// A new vector of the keys in slot order, which the caller frees: copies when `copystrings` (never
// in pointer mode), else the table's own keys, valid while they stay. Null on failure.
vector *maptable_keys(maptable *table, int copystrings);
// Values leaving the table from now on are freed with xfree (mp_free, when set, still decides).
void maptable_free_values(maptable *table);
// Whether text keys are copied (`copy` non-zero, the default) or kept as given; set while empty.
void maptable_copy_keys(maptable *table, int copy);
// Keys are addresses from now on, compared as such and never copied; set while empty.
void maptable_set_keys_are_pointers(maptable *table);
// Releases every entry by the table's rules and keeps the empty table at its size.
void maptable_clean(maptable *table);

// The hash of a text key, as stored in `me_hash`.
uint32_t maptable_hash(const char *key);
// Lookup and put with `hash` = maptable_hash(key) already known (ignored in pointer mode); they
// answer as maptable_get and maptable_put.
void *maptable_get_hashed(maptable *table, const char *key, uint32_t hash);
void *maptable_put_hashed(maptable *map, const char *key, void *value, uint32_t hash);

#endif
