// Open-addressing hash table with linear probing. The slot count is always 2^k - 1 and the table
// grows before it is three quarters full, so a probe always ends at an empty slot.
#include "maptable.h"

#include <cstring>

#include "xmalloc.h"

namespace {

constexpr int MIN_SLOTS = 7;
constexpr int MAX_SLOTS = (1 << 29) - 1;

// The smallest 2^k - 1 (k >= 3) that is at least 2n; 0 when no such count fits.
int slot_count(int n)
{
    long long want = 2LL * (n < 0 ? 0 : n);
    long long slots = MIN_SLOTS;
    while (slots < want)
        slots = slots * 2 + 1;
    return slots > MAX_SLOTS ? 0 : static_cast<int>(slots);
}

bool owns_keys(const maptable *t) { return t->mt_copies_keys && !t->mt_keys_are_pointers; }

uint32_t key_hash(const maptable *t, const char *key)
{
    return t->mt_keys_are_pointers ? 0 : maptable_hash(key);
}

int home_slot(const maptable *t, const char *key, uint32_t hash)
{
    if (t->mt_keys_are_pointers)
        return static_cast<int>(reinterpret_cast<uintptr_t>(key) %
                                static_cast<uintptr_t>(t->mt_allocated));
    return static_cast<int>(hash % static_cast<uint32_t>(t->mt_allocated));
}

// The slot holding `key`, or the empty slot where it would go; -1 when the probe wraps around.
int find_slot(const maptable *t, const char *key, uint32_t hash)
{
    int home = home_slot(t, key, hash);
    int i = home;
    do {
        const mapelement &e = t->mt_table[i];
        if (!e.me_key || e.me_key == key)
            return i;
        if (!t->mt_keys_are_pointers && e.me_hash == hash && strcmp(e.me_key, key) == 0)
            return i;
        i = (i + 1) % t->mt_allocated;
    } while (i != home);
    return -1;
}

// The first free slot from the entry's home; used when the key is known to be absent.
void place(maptable *t, const mapelement &e)
{
    int i = home_slot(t, e.me_key, e.me_hash);
    while (t->mt_table[i].me_key)
        i = (i + 1) % t->mt_allocated;
    t->mt_table[i] = e;
}

// A value leaving the table: released by the table's owner rule, or handed back (the answer).
void *release_value(maptable *t, void *value)
{
    if (!value)
        return nullptr;
    if (t->mt_procs && t->mt_procs->mp_free) {
        t->mt_procs->mp_free(t, value, t->mt_context);
        return nullptr;
    }
    if (t->mt_freevalues) {
        xfree(value);
        return nullptr;
    }
    return value;
}

bool releases_values(const maptable *t)
{
    return (t->mt_procs && t->mt_procs->mp_free) || t->mt_freevalues;
}

bool grow(maptable *t)
{
    int slots = slot_count(t->mt_allocated);
    if (slots == 0)
        return false;
    mapelement *fresh = static_cast<mapelement *>(xcalloc(slots, sizeof(mapelement)));
    if (!fresh)
        return false;
    mapelement *old = t->mt_table;
    int old_slots = t->mt_allocated;
    t->mt_table = fresh;
    t->mt_allocated = slots;
    for (int i = 0; i < old_slots; i++) {
        if (!old[i].me_key)
            continue;
        // The stored hash is the key's own (0 in pointer mode), so it moves as it is.
        place(t, old[i]);
    }
    xfree(old);
    return true;
}

} // namespace

uint32_t maptable_hash(const char *key)
{
    uint32_t len = static_cast<uint32_t>(strlen(key)) & 0x7F;
    uint32_t v = 0;
    for (uint32_t i = 0; key[i]; i++) {
        // Each byte is widened as a signed char: bytes above 127 count as negative.
        uint32_t ch = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[i])));
        v = v + (ch << ((i % 4) + (ch & 15))) - ch;
    }
    return ((len << 24) | ((v * v) >> 8)) & 0x7FFFFFFF;
}

maptable *maptable_create(int size) { return maptable_special_create(size, nullptr, nullptr); }

maptable *maptable_special_create(int size, const maptable_procs *procs, void *context)
{
    int slots = slot_count(size == 0 ? 5 : size);
    if (slots == 0)
        return nullptr;
    maptable *t = static_cast<maptable *>(xcalloc(1, sizeof(maptable)));
    if (!t)
        return nullptr;
    t->mt_table = static_cast<mapelement *>(xcalloc(slots, sizeof(mapelement)));
    if (!t->mt_table) {
        xfree(t);
        return nullptr;
    }
    t->mt_allocated = slots;
    t->mt_copies_keys = 1;
    t->mt_procs = procs;
    t->mt_context = context;
    return t;
}

maptable *maptable_string_create(int size)
{
    maptable *t = maptable_create(size);
    if (t) {
        t->mt_contains_strings = 1;
        t->mt_freevalues = 1;
    }
    return t;
}

void *maptable_put(maptable *map, const char *key, void *value)
{
    if (!map || !key)
        return MAPTABLE_FAILED;
    return maptable_put_hashed(map, key, value, key_hash(map, key));
}

void *maptable_put_hashed(maptable *map, const char *key, void *value, uint32_t hash)
{
    if (!map || !map->mt_table || !key)
        return MAPTABLE_FAILED;
    if (map->mt_keys_are_pointers)
        hash = 0;
    // Growth is tested before the lookup, so replacing a key can grow the table too.
    if (map->mt_count + 1 >= (map->mt_allocated * 3) / 4 && !grow(map))
        return MAPTABLE_FAILED;
    if (map->mt_contains_strings && value) {
        value = xstrdup(static_cast<const char *>(value));
        if (!value)
            return MAPTABLE_FAILED;
    }
    int i = find_slot(map, key, hash);
    mapelement *e = i >= 0 ? &map->mt_table[i] : nullptr;
    const char *stored_key = key;
    if (e && !e->me_key && owns_keys(map))
        stored_key = xstrdup(key);
    if (!e || !stored_key) {
        if (map->mt_contains_strings)
            xfree(value);
        return MAPTABLE_FAILED;
    }
    void *old = e->me_value;
    bool was_empty = !e->me_key;
    e->me_value = value;
    e->me_hash = hash;
    if (was_empty || !map->mt_copies_keys)
        e->me_key = stored_key;
    if (was_empty)
        map->mt_count++;
    // Putting the very value a releasing table already holds must not free what was just stored.
    if (old == value && releases_values(map))
        return nullptr;
    return release_value(map, old);
}

// The occupied slot holding `key`, or -1 when it is absent.
static int find_entry(const maptable *table, const char *key, uint32_t hash)
{
    if (!key)
        return -1;
    int i = find_slot(table, key, table->mt_keys_are_pointers ? 0 : hash);
    return i >= 0 && table->mt_table[i].me_key ? i : -1;
}

static int find_entry(const maptable *table, const char *key)
{
    return key ? find_entry(table, key, key_hash(table, key)) : -1;
}

int maptable_find(const maptable *map, const char *key, void **value)
{
    int i = map && map->mt_table ? find_entry(map, key) : -1;
    if (value)
        *value = i < 0 ? nullptr : map->mt_table[i].me_value;
    return i >= 0;
}

void *maptable_get(maptable *table, const char *key)
{
    if (!table || !table->mt_table)
        return MAPTABLE_FAILED;
    int i = find_entry(table, key);
    return i < 0 ? nullptr : table->mt_table[i].me_value;
}

void *maptable_get_hashed(maptable *table, const char *key, uint32_t hash)
{
    if (!table || !table->mt_table)
        return MAPTABLE_FAILED;
    int i = find_entry(table, key, hash);
    return i < 0 ? nullptr : table->mt_table[i].me_value;
}

void *maptable_remove(maptable *table, const char *key)
{
    if (!table || !table->mt_table)
        return MAPTABLE_FAILED;
    int i = find_entry(table, key);
    if (i < 0)
        return nullptr;
    int run = 0;
    while (run < table->mt_allocated && table->mt_table[(i + run) % table->mt_allocated].me_key)
        run++;
    mapelement removed = table->mt_table[i];
    if (run > 1) {
        // Later entries of the run may have been pushed past the removed slot: lift them all
        // out and put each back from its own home, so every one stays reachable.
        mapelement *moved = static_cast<mapelement *>(xmalloc(sizeof(mapelement) * (run - 1)));
        if (!moved)
            return MAPTABLE_FAILED;
        for (int k = 0; k < run; k++) {
            mapelement &slot = table->mt_table[(i + k) % table->mt_allocated];
            if (k > 0)
                moved[k - 1] = slot;
            slot = mapelement{};
        }
        for (int k = 0; k < run - 1; k++)
            place(table, moved[k]);
        xfree(moved);
    } else {
        table->mt_table[i] = mapelement{};
    }
    table->mt_count--;
    if (owns_keys(table))
        xfree(const_cast<char *>(removed.me_key));
    return release_value(table, removed.me_value);
}

int maptable_length(const maptable *map) { return map->mt_count; }

int maptable_enumerate(maptable *table, maptable_enumproc proc, void *context)
{
    if (!table || !table->mt_table)
        return -1;
    for (int i = 0; i < table->mt_allocated; i++) {
        const mapelement &e = table->mt_table[i];
        if (e.me_key && proc(e.me_key, e.me_value, context))
            return -1;
    }
    return 0;
}

vector *maptable_keys(maptable *table, int copystrings)
{
    if (!table || !table->mt_table)
        return nullptr;
    // Addresses are never read as text, so pointer-mode keys are never copied.
    bool copy = copystrings && !table->mt_keys_are_pointers;
    vector *keys = copy ? vector_string_init(0) : vector_pointer_init(0);
    if (!keys)
        return nullptr;
    for (int i = 0; i < table->mt_allocated; i++) {
        const char *key = table->mt_table[i].me_key;
        if (key && vector_append_element(keys, key) < 0) {
            vector_free(keys);
            return nullptr;
        }
    }
    return keys;
}

void maptable_free_values(maptable *table) { table->mt_freevalues = 1; }

void maptable_copy_keys(maptable *table, int copy) { table->mt_copies_keys = copy != 0; }

void maptable_set_keys_are_pointers(maptable *table)
{
    table->mt_keys_are_pointers = 1;
    table->mt_copies_keys = 0;
}

void maptable_clean(maptable *table)
{
    if (!table || !table->mt_table)
        return;
    for (int i = 0; i < table->mt_allocated; i++) {
        mapelement &e = table->mt_table[i];
        if (!e.me_key)
            continue;
        release_value(table, e.me_value);
        if (owns_keys(table))
            xfree(const_cast<char *>(e.me_key));
        e = mapelement{};
    }
    table->mt_count = 0;
}

void maptable_free(maptable *table)
{
    if (!table)
        return;
    maptable_clean(table);
    xfree(table->mt_table);
    xfree(table);
}
