// The key table of a preset: its Values by key, in the order the keys were entered.
//
// A preset made from a line list does not group its lines at once: most children of a big chain
// are only ever asked for a few keys (the name, what the run time needs). While the table is
// partial, a lookup of a key it has not seen scans the line list for that key's lines and enters
// the key (or the fact that it is absent); the first change or walk of the table enters the rest.
#include <cstring>

#include "preset.h"
#include "uniq.h"

namespace {

struct KeyEntry {
    const char *key;  // interned
    Value *value;     // null: the key was removed, or is absent from the lines
};

} // namespace

struct KeyTable {
    KeyEntry *entries;   // in the order keys were entered
    int count;           // entries in use
    int room;
    int live;            // entries with a Value
    uint32_t *index;     // open addressing over the entries: position + 1, 0 for an empty slot
    uint32_t *hashes;    // the hash of each index slot's key
    uint32_t mask;
    const vector *image; // lines not yet entered; null once the table is complete
};

namespace {

Arena *arena_of(Preset *ptr) { return &ptr->objman->arena; }

// The key of a record: the text between its first character and the first "=" (empty without one).
const char *line_key(const char *line, size_t *len)
{
    const char *eq = strchr(line, '=');
    *len = eq && eq > line ? (size_t)(eq - line - 1) : 0;
    return line + (*len ? 1 : 0);
}

bool same_key(const char *stored, const char *key, size_t len)
{
    return strncmp(stored, key, len) == 0 && stored[len] == '\0';
}

// The index slot of the key, or the empty slot where it belongs.
uint32_t find_slot(const KeyTable *t, const char *key, size_t len, uint32_t hash)
{
    for (uint32_t i = hash & t->mask;; i = (i + 1) & t->mask) {
        uint32_t pos = t->index[i];
        if (!pos || (t->hashes[i] == hash && same_key(t->entries[pos - 1].key, key, len)))
            return i;
    }
}

KeyEntry *find(const KeyTable *t, const char *key, size_t len, uint32_t hash)
{
    uint32_t pos = t->index[find_slot(t, key, len, hash)];
    return pos ? &t->entries[pos - 1] : nullptr;
}

bool reserve(Preset *ptr, KeyTable *t, int want)
{
    if (want <= t->room)
        return true;
    int room = t->room ? t->room : 4;
    while (room < want)
        room *= 2;
    uint32_t slots = 8;
    while (slots < (uint32_t)room * 2)
        slots *= 2;
    KeyEntry *entries = (KeyEntry *)arena_alloc(arena_of(ptr), sizeof(KeyEntry) * (size_t)room);
    uint32_t *index = (uint32_t *)arena_alloc(arena_of(ptr), sizeof(uint32_t) * 2 * (size_t)slots);
    if (!entries || !index)
        return out_err(ptr->err, "Out of memory", 0);
    if (t->count)
        memcpy(entries, t->entries, sizeof(KeyEntry) * (size_t)t->count);
    // The old arrays stay in the arena until the manager goes.
    t->entries = entries;
    t->room = room;
    t->index = index;
    t->hashes = index + slots;
    t->mask = slots - 1;
    for (int pos = 0; pos < t->count; pos++) {
        const char *key = t->entries[pos].key;
        size_t len = strlen(key);
        uint32_t hash = uniq_hash(key, len);
        uint32_t i = find_slot(t, key, len, hash);
        t->index[i] = (uint32_t)pos + 1;
        t->hashes[i] = hash;
    }
    return true;
}

// Enters a new key (text of `len` bytes) with `value`, which may be null; the entry, or null.
KeyEntry *enter(Preset *ptr, KeyTable *t, const char *key, size_t len, uint32_t hash, Value *value)
{
    if (!reserve(ptr, t, t->count + 1))
        return nullptr;
    char *interned = uniq_stringn(ptr->unique, key, len);
    if (!interned) {
        out_err(ptr->err, "Out of memory", 0);
        return nullptr;
    }
    uint32_t i = find_slot(t, key, len, hash);
    KeyEntry *e = &t->entries[t->count++];
    *e = KeyEntry{interned, value};
    t->index[i] = (uint32_t)t->count;
    t->hashes[i] = hash;
    if (value)
        t->live++;
    return e;
}

bool matches(const char *line, const char *key, size_t len)
{
    return line[0] && strncmp(line + 1, key, len) == 0 && line[1 + len] == '=';
}

// A key asked of a partial table: its lines gathered from the image into a new Value, or the
// absence recorded. False when memory runs out.
KeyEntry *look_in_image(Preset *ptr, KeyTable *t, const char *key, size_t len, uint32_t hash)
{
    Value *value = nullptr;
    int n = vector_length(t->image);
    for (int i = 0; i < n; i++) {
        const char *line = (const char *)vector_elementat(t->image, i);
        if (!matches(line, key, len))
            continue;
        if (!value) {
            KeyEntry *e = enter(ptr, t, key, len, hash, nullptr);
            if (!e || !(value = value_new(e->key, ptr)))
                return nullptr;
            e->value = value;
            t->live++;
        }
        if (!value_append(value, line))
            return nullptr;
    }
    return value ? find(t, key, len, hash) : enter(ptr, t, key, len, hash, nullptr);
}

} // namespace

KeyTable *keytable_new(Preset *ptr, const vector *image)
{
    KeyTable *t = (KeyTable *)objman_alloc(ptr->objman, sizeof(KeyTable));
    if (!t) {
        out_err(ptr->err, "Out of memory", 0);
        return nullptr;
    }
    t->image = image && vector_length(image) > 0 ? image : nullptr;
    if (!reserve(ptr, t, 4))
        return nullptr;
    return t;
}

Value *preset_own(Preset *ptr, const char *key)
{
    KeyTable *t = ptr->prefixes;
    if (!t || !key)
        return nullptr;
    size_t len = strlen(key);
    uint32_t hash = uniq_hash(key, len);
    KeyEntry *e = find(t, key, len, hash);
    // The empty key has lines of every shape: it is looked for in a complete table only.
    if (!e && t->image && len > 0)
        e = look_in_image(ptr, t, key, len, hash);
    else if (!e && t->image && preset_keys_complete(ptr))
        e = find(t, key, len, hash);
    return e ? e->value : nullptr;
}

int preset_keys_complete(Preset *ptr)
{
    KeyTable *t = ptr->prefixes;
    if (!t || !t->image)
        return 1;
    int before = t->count;
    int n = vector_length(t->image);
    if (!reserve(ptr, t, t->count + n))
        return 0;
    for (int i = 0; i < n; i++) {
        const char *line = (const char *)vector_elementat(t->image, i);
        size_t len;
        const char *key = line_key(line, &len);
        uint32_t hash = uniq_hash(key, len);
        KeyEntry *e = find(t, key, len, hash);
        // Keys looked up before already hold every line of theirs.
        if (e && e - t->entries < before)
            continue;
        if (!e && !(e = enter(ptr, t, key, len, hash, nullptr)))
            return 0;
        if (!e->value) {
            if (!(e->value = value_new(e->key, ptr)))
                return 0;
            t->live++;
        }
        if (!value_append(e->value, line))
            return out_err(ptr->err, "Out of memory", 0);
    }
    t->image = nullptr;
    return 1;
}

int preset_keycount(Preset *ptr)
{
    if (!ptr->prefixes)
        return 0;
    return preset_keys_complete(ptr) ? ptr->prefixes->live : -1;
}

int preset_put_value(Preset *ptr, Value *value)
{
    KeyTable *t = ptr->prefixes;
    if (!t || !preset_keys_complete(ptr))
        return 0;
    size_t len = strlen(value->prefix);
    uint32_t hash = uniq_hash(value->prefix, len);
    KeyEntry *e = find(t, value->prefix, len, hash);
    if (!e)
        return enter(ptr, t, value->prefix, len, hash, value) != nullptr;
    if (!e->value)
        t->live++;
    e->value = value;
    return 1;
}

int preset_drop_key(Preset *ptr, const char *key)
{
    KeyTable *t = ptr->prefixes;
    if (!t || !preset_keys_complete(ptr))
        return 0;
    size_t len = strlen(key);
    KeyEntry *e = find(t, key, len, uniq_hash(key, len));
    if (e && e->value) {
        e->value = nullptr;
        t->live--;
    }
    return 1;
}

int preset_each_value(Preset *ptr, int (*fn)(Value *value, void *context), void *context)
{
    KeyTable *t = ptr->prefixes;
    if (!t)
        return 0;
    if (!preset_keys_complete(ptr))
        return -1;
    for (int i = 0; i < t->count; i++)
        if (Value *value = t->entries[i].value)
            if (int r = fn(value, context))
                return r;
    return 0;
}

KeyTable *keytable_clone(Preset *ptr, const KeyTable *old)
{
    KeyTable *t = (KeyTable *)objman_alloc(ptr->objman, sizeof(KeyTable));
    uint32_t slots = old->mask + 1;
    KeyEntry *entries = t ? (KeyEntry *)objman_alloc(ptr->objman, sizeof(KeyEntry) * (size_t)old->room) : nullptr;
    uint32_t *index = entries ? (uint32_t *)objman_alloc(ptr->objman, sizeof(uint32_t) * 2 * (size_t)slots) : nullptr;
    if (!index) {
        out_err(ptr->err, "Out of memory", 0);
        return nullptr;
    }
    *t = *old;
    memcpy(entries, old->entries, sizeof(KeyEntry) * (size_t)old->count);
    memcpy(index, old->index, sizeof(uint32_t) * 2 * (size_t)slots);
    t->entries = entries;
    t->index = index;
    t->hashes = index + slots;
    return t;
}
