// String interner: the first copy of each distinct text is kept; later lookups answer it.
#include "uniq.h"

#include <cstring>

#include "xmalloc.h"

namespace {

// Initial table size; it must be a power of two, since every index is the hash masked by the slot
// count minus one.
constexpr uint32_t FIRST_SLOTS = 64;

uint64_t load64(const char *p)
{
    uint64_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

// True while count entries fill at most 70% of the slots, computed in 64 bits so neither product
// overflows; with 64 slots, 44 fit (440 <= 448) and 45 do not (450 > 448).
bool fits(const Uniq *uniq, uint32_t count)
{
    return (uint64_t)count * 10 <= (uint64_t)(uniq->mask + 1) * 7;
}

// The slot holding the text, or the empty slot where it belongs.
uint32_t find(const Uniq *uniq, const char *str, size_t len, uint32_t hash)
{
    // Linear probing from the hash's home slot, wrapping through the mask; the stored hash and
    // length are compared before the bytes, so most mismatches skip memcmp.
    uint32_t i = hash & uniq->mask;
    for (;; i = (i + 1) & uniq->mask) {
        const UniqSlot &s = uniq->slots[i];
        if (!s.str || (s.hash == hash && s.len == len && memcmp(s.str, str, len) == 0))
            return i;
    }
}

// Reinserts every stored slot by its saved hash, so no text is hashed again and the arena copies
// stay where they are; on allocation failure the old table stays in use.
bool resize(Uniq *uniq, uint32_t slots)
{
    UniqSlot *fresh = static_cast<UniqSlot *>(xcalloc(slots, sizeof(UniqSlot)));
    if (!fresh)
        return false;
    UniqSlot *old = uniq->slots;
    uint32_t oldslots = old ? uniq->mask + 1 : 0;
    uniq->slots = fresh;
    uniq->mask = slots - 1;
    for (uint32_t i = 0; i < oldslots; i++) {
        if (!old[i].str)
            continue;
        uint32_t j = old[i].hash & uniq->mask;
        while (fresh[j].str)
            j = (j + 1) & uniq->mask;
        fresh[j] = old[i];
    }
    xfree(old);
    return true;
}

} // namespace

uint32_t uniq_hash(const char *str, size_t len)
{
    // Seeding with the length keeps "a" and "a" followed by a zero byte apart, although both end
    // in the same padded word.
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ len;
    const char *p = str;
    // Mixes eight bytes per step by rotating the state 5 bits, xoring in the word and multiplying;
    // the last 1 to 7 bytes are zero-padded into one more word, so a 13-byte text takes one full
    // word and a 5-byte tail.
    for (size_t n = len; n >= 8; n -= 8, p += 8)
        h = ((h << 5 | h >> 59) ^ load64(p)) * 0x517CC1B727220A95ULL;
    size_t rest = len & 7;
    if (rest) {
        uint64_t w = 0;
        memcpy(&w, p, rest);
        h = ((h << 5 | h >> 59) ^ w) * 0x517CC1B727220A95ULL;
    }
    // The table takes the low bits: fold the high ones in.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return (uint32_t)h;
}

Uniq *uniq_new(void)
{
    Uniq *uniq = static_cast<Uniq *>(xcalloc(1, sizeof(Uniq)));
    if (uniq && !resize(uniq, FIRST_SLOTS)) {
        xfree(uniq);
        return nullptr;
    }
    return uniq;
}

char *uniq_stringn_mark(Uniq *uniq, const char *str, size_t len, unsigned set, unsigned *marks)
{
    // The length must fit the slot's 31-bit field.
    if (!uniq || !str || len >= (1u << 31))
        return nullptr;
    uint32_t hash = uniq_hash(str, len);
    uint32_t i = find(uniq, str, len, hash);
    UniqSlot &slot = uniq->slots[i];
    if (!slot.str) {
        char *copy = static_cast<char *>(arena_alloc_raw(&uniq->strings, len + 1, 1));
        if (!copy)
            return nullptr;
        memcpy(copy, str, len);
        copy[len] = '\0';
        slot = UniqSlot{copy, hash, (uint32_t)len, 0};
        uniq->count++;
        // Growing comes after the store: a table that cannot grow still has free slots, and
        // the copy is answered either way.
        if (!fits(uniq, uniq->count + 1))
            resize(uniq, (uniq->mask + 1) * 2);
        // Searched again because a resize may have moved the new slot to another index.
        i = find(uniq, copy, len, hash);
    }
    UniqSlot &found = uniq->slots[i];
    // Reports the mark held before this call's set is applied.
    if (marks)
        *marks = found.marked ? UNIQ_MARK_UPGRADED : 0;
    if (set & UNIQ_MARK_UPGRADED)
        found.marked = 1;
    return const_cast<char *>(found.str);
}

char *uniq_stringn(Uniq *uniq, const char *str, size_t len)
{
    return uniq_stringn_mark(uniq, str, len, 0, nullptr);
}

char *uniq_string(Uniq *uniq, const char *str)
{
    return str ? uniq_stringn(uniq, str, strlen(str)) : nullptr;
}

void uniq_unmark(Uniq *uniq, const char *interned, unsigned clear)
{
    size_t len = strlen(interned);
    uint32_t i = find(uniq, interned, len, uniq_hash(interned, len));
    // The address must match, so an equal text stored at another address keeps its mark.
    if (uniq->slots[i].str == interned && (clear & UNIQ_MARK_UPGRADED))
        uniq->slots[i].marked = 0;
}

void uniq_free(Uniq *uniq)
{
    if (!uniq)
        return;
    arena_release(&uniq->strings);
    xfree(uniq->slots);
    xfree(uniq);
}
