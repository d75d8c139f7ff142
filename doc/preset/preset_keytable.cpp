// The key table of a preset: its Values by key, in the order the keys were entered.
//
// A preset made from a line list does not group its lines at once: most children of a big chain
// are only ever asked for a few keys (the name, what the run time needs). While the table is
// partial, a lookup of a key it has not seen scans the line list for that key's lines and enters
// the key (or the fact that it is absent); the first walk of the table enters the rest.
//
// A table may also lie over another preset (`under`), whose keys show through wherever the table
// has no entry of its own: a history copy of a child that changes one key holds that key and
// nothing else. The preset underneath is never changed through the table above it; a Value found
// there is copied before lines are added to it (preset_own_writable).
#include <cstring>

#include "preset.h"
#include "uniq.h"

namespace {

struct KeyEntry {
    const char *key; // interned; null for an empty slot of a hashed table
    Value *value;    // null: the key was removed, or is absent from the lines
    uint32_t hash;
    uint32_t rank; // the order in which the key was entered
};

// Up to this many entries a table is searched from end to end and keeps them in the order entered:
// the tables of most children hold the few keys a name and a run time ask for.
constexpr int SMALL_TABLE = 16;

// A table is made empty. Its first key brings room for two (a frequency list or a database line
// asks a child for two keys), its third room for the dozen a name and a run time ask for; from
// there it doubles. Outgrown arrays stay in the arena, so these steps keep the waste small.
constexpr int FIRST_ROOM = 2;
constexpr int SECOND_ROOM = 12;

} // namespace

struct KeyTable {
    // A small table: its entries in the order entered. A bigger one: open addressing over
    // `mask` + 1 slots, at most three quarters used, so that a lookup reads the entry where the
    // hash leads and, over a selection of thousands of children, misses the cache once.
    KeyEntry *slots;
    uint32_t *order; // a hashed table's slots in the order entered; null for a small table
    int count;       // entries in use
    int room;
    int live; // entries with a Value
    uint32_t mask;
    const vector *image; // lines not yet entered; null once the table is complete
    Preset *under;       // keys not entered here are this preset's; null for none
};

namespace {

Arena *arena_of(Preset *ptr) { return &ptr->objman->arena; }

// The key of a record: the text between its first character and the first "=" (empty without one).
const char *line_key(const char *line, size_t *len)
{
    const char *eq = strchr(line, '=');
    *len = eq && eq > line ? static_cast<size_t>(eq - line - 1) : 0;
    return line + (*len ? 1 : 0);
}

bool same_key(const char *stored, const char *key, size_t len)
{
    return strncmp(stored, key, len) == 0 && stored[len] == '\0';
}

// The entry entered `rank`-th.
KeyEntry *ranked(const KeyTable *t, int rank)
{
    return t->order ? &t->slots[t->order[rank]] : &t->slots[rank];
}

// The slot of a hashed table where the key is, or the empty one where it belongs.
uint32_t slot_of(const KeyTable *t, const char *key, size_t len, uint32_t hash)
{
    for (uint32_t i = hash & t->mask;; i = (i + 1) & t->mask) {
        const KeyEntry &e = t->slots[i];
        if (!e.key || (e.hash == hash && same_key(e.key, key, len)))
            return i;
    }
}

KeyEntry *find(const KeyTable *t, const char *key, size_t len, uint32_t hash)
{
    if (!t->order) {
        for (int i = 0; i < t->count; i++)
            if (t->slots[i].hash == hash && same_key(t->slots[i].key, key, len))
                return &t->slots[i];
        return nullptr;
    }
    KeyEntry *e = &t->slots[slot_of(t, key, len, hash)];
    return e->key ? e : nullptr;
}

bool reserve(Preset *ptr, KeyTable *t, int want)
{
    if (want <= t->room)
        return true;
    int room = !t->room ? FIRST_ROOM : t->room < SECOND_ROOM ? SECOND_ROOM : t->room * 2;
    if (room < want)
        room = want;
    KeyTable grown = *t;
    grown.room = room;
    grown.order = nullptr;
    size_t slots = static_cast<size_t>(room);
    if (room > SMALL_TABLE) {
        for (slots = 32; slots < static_cast<size_t>(room) + static_cast<size_t>(room) / 3;)
            slots *= 2;
        grown.mask = static_cast<uint32_t>(slots - 1);
        grown.order = static_cast<uint32_t *>(
            arena_alloc(arena_of(ptr), sizeof(uint32_t) * static_cast<size_t>(room)));
    }
    grown.slots = static_cast<KeyEntry *>(arena_alloc(arena_of(ptr), sizeof(KeyEntry) * slots));
    if (!grown.slots || (room > SMALL_TABLE && !grown.order))
        return out_oom(ptr->err);
    for (int rank = 0; rank < t->count; rank++) {
        const KeyEntry &e = *ranked(t, rank);
        uint32_t at = static_cast<uint32_t>(rank);
        if (grown.order)
            grown.order[rank] = at = slot_of(&grown, e.key, strlen(e.key), e.hash);
        grown.slots[at] = e;
    }
    // The old arrays stay in the arena until the manager goes.
    *t = grown;
    return true;
}

// Enters a new key (text of `len` bytes) with `value`, which may be null; the entry, or null.
KeyEntry *enter(Preset *ptr, KeyTable *t, const char *key, size_t len, uint32_t hash, Value *value)
{
    if (!reserve(ptr, t, t->count + 1))
        return nullptr;
    char *interned = uniq_stringn(ptr->unique, key, len);
    if (!interned) {
        out_oom(ptr->err);
        return nullptr;
    }
    uint32_t rank = static_cast<uint32_t>(t->count++);
    uint32_t at = rank;
    if (t->order)
        t->order[rank] = at = slot_of(t, key, len, hash);
    KeyEntry *e = &t->slots[at];
    *e = KeyEntry{interned, value, hash, rank};
    if (value)
        t->live++;
    return e;
}

// Compared byte by byte: most lines differ in their first bytes, and a line may be shorter than
// the key (its NUL then differs from the key's byte).
inline bool matches(const char *line, const char *key, size_t len)
{
    if (!line[0])
        return false;
    const char *p = line + 1;
    for (size_t i = 0; i < len; i++)
        if (p[i] != key[i])
            return false;
    return p[len] == '=';
}

// A key asked of a partial table: its lines gathered from the image into a new Value, or the
// absence recorded. False when memory runs out.
KeyEntry *look_in_image(Preset *ptr, KeyTable *t, const char *key, size_t len, uint32_t hash)
{
    Value *value = nullptr;
    int n = vector_length(t->image);
    const char *const *lines = reinterpret_cast<const char *const *>(t->image->data);
    for (int i = 0; i < n; i++) {
        const char *line = lines[i];
        if (!line[0] || line[1] != key[0] || !matches(line, key, len))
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
    KeyTable *t = static_cast<KeyTable *>(objman_alloc(ptr->objman, sizeof(KeyTable)));
    if (!t) {
        out_oom(ptr->err);
        return nullptr;
    }
    // Not looked into yet, even for its length: making a child of a big chain touches nothing but
    // the child's own records. An empty image is completed on first use like any other.
    t->image = image;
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
    if (!e && t->under)
        return preset_own(t->under, key);
    return e ? e->value : nullptr;
}

Value *preset_own_writable(Preset *ptr, const char *key, int create)
{
    preset_assert_writable(ptr);
    Value *value = preset_own(ptr, key);
    if (value && value->preset == ptr)
        return value;
    if (!value && !create)
        return nullptr;
    // A Value of the preset underneath (or none): this table gets a Value of its own.
    char *interned = value ? value->prefix : objman_add_string(ptr->objman, key);
    Value *mine = interned ? value_new(interned, ptr) : nullptr;
    if (!mine)
        return nullptr;
    for (int i = 0; value && i < value_length(value); i++)
        if (!value_append(mine, value_line(value, i))) {
            out_oom(ptr->err);
            return nullptr;
        }
    return preset_put_value(ptr, mine) ? mine : nullptr;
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
        const char *line = static_cast<const char *>(vector_elementat(t->image, i));
        size_t len;
        const char *key = line_key(line, &len);
        uint32_t hash = uniq_hash(key, len);
        KeyEntry *e = find(t, key, len, hash);
        // Keys looked up before already hold every line of theirs.
        if (e && e->rank < static_cast<uint32_t>(before))
            continue;
        if (!e && !(e = enter(ptr, t, key, len, hash, nullptr)))
            return 0;
        if (!e->value) {
            if (!(e->value = value_new(e->key, ptr)))
                return 0;
            t->live++;
        }
        if (!value_append(e->value, line))
            return out_oom(ptr->err);
    }
    t->image = nullptr;
    return 1;
}

namespace {

int count_value(Value *, void *context)
{
    ++*static_cast<int *>(context);
    return 0;
}

} // namespace

int preset_keycount(Preset *ptr)
{
    if (!ptr->prefixes)
        return 0;
    if (!ptr->prefixes->under)
        return preset_keys_complete(ptr) ? ptr->prefixes->live : -1;
    int count = 0;
    return preset_each_value(ptr, count_value, &count) < 0 ? -1 : count;
}

int preset_put_value(Preset *ptr, Value *value)
{
    // An entry of the table's own replaces the key wherever it is: lines of the key still to be
    // entered from the image are skipped when the table is completed, and the preset underneath
    // is not looked at for a key the table has.
    preset_assert_writable(ptr);
    KeyTable *t = ptr->prefixes;
    if (!t)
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
    preset_assert_writable(ptr);
    KeyTable *t = ptr->prefixes;
    if (!t)
        return 0;
    size_t len = strlen(key);
    uint32_t hash = uniq_hash(key, len);
    KeyEntry *e = find(t, key, len, hash);
    if (e && e->value) {
        e->value = nullptr;
        t->live--;
    } else if (!e && (t->image || t->under) && !enter(ptr, t, key, len, hash, nullptr)) {
        // Without an entry the key would still show from the lines or from underneath.
        return 0;
    }
    return 1;
}

namespace {

struct UnderWalk {
    KeyTable *over;
    int (*fn)(Value *value, void *context);
    void *context;
};

// A Value of the preset underneath, unless the table above has the key.
int visit_under(Value *value, void *context)
{
    UnderWalk *walk = static_cast<UnderWalk *>(context);
    size_t len = strlen(value->prefix);
    if (find(walk->over, value->prefix, len, uniq_hash(value->prefix, len)))
        return 0;
    return walk->fn(value, walk->context);
}

} // namespace

int preset_each_value(Preset *ptr, int (*fn)(Value *value, void *context), void *context)
{
    KeyTable *t = ptr->prefixes;
    if (!t)
        return 0;
    if (!preset_keys_complete(ptr))
        return -1;
    if (t->under) {
        UnderWalk walk{t, fn, context};
        if (int r = preset_each_value(t->under, visit_under, &walk))
            return r;
    }
    for (int i = 0; i < t->count; i++)
        if (Value *value = ranked(t, i)->value)
            if (int r = fn(value, context))
                return r;
    return 0;
}

KeyTable *keytable_over(Preset *ptr, Preset *old)
{
    KeyTable *own = old->prefixes;
    KeyTable *t = static_cast<KeyTable *>(objman_alloc(ptr->objman, sizeof(KeyTable)));
    if (!t || !own) {
        out_oom(ptr->err);
        return nullptr;
    }
    // `old` is a history state's from now on: its keys show through this table.
    preset_freeze(old);
    // Over a table that lies over another already, this one takes that table's own entries and
    // lies over the same preset: a child edited many times stays one level deep.
    bool flat = own->under != nullptr;
    t->under = flat ? own->under : old;
    int entries = flat ? own->count : 0;
    if (!reserve(ptr, t, entries > 2 ? entries : 2))
        return nullptr;
    for (int i = 0; i < entries; i++) {
        const KeyEntry &e = *ranked(own, i);
        if (!enter(ptr, t, e.key, strlen(e.key), e.hash, e.value))
            return nullptr;
    }
    return t;
}
