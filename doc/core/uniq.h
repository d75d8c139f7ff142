// The string interner: equal texts share one stored copy, so equal texts have equal addresses.
//
// Invariants: a text is stored once; a stored copy never moves and is never taken out, so an answer
// stays valid and equal to every later answer for the same bytes until uniq_free. Texts are
// compared by their bytes and length, so they may hold NUL bytes.
//
// Ownership: the interner owns its copies and frees them all at once; callers never free one, and
// since equal texts share a copy, changing its bytes would change them for every holder.
#ifndef DOC_UNIQ_H
#define DOC_UNIQ_H

#include <cstddef>
#include <cstdint>

#include "arena.h"

// One stored string: its copy, the hash of its bytes, its length and the caller's marks.
struct UniqSlot {
    const char *str;
    uint32_t hash;
    uint32_t len : 31;   // bytes before the NUL; texts are shorter than 2 GiB
    uint32_t marked : 1; // UNIQ_MARK_UPGRADED
};

// The copies live in an arena and are released together; the table finds them by hash and length,
// with linear probing over a power-of-two slot count kept at most 70% full.
struct Uniq {
    Arena strings;
    UniqSlot *slots;
    uint32_t mask; // slot count - 1
    uint32_t count;
};

// Set by the preset reader on record texts whose key it has checked for a legacy name.
#define UNIQ_MARK_UPGRADED 1u

// An empty interner; null on exhaustion.
Uniq *uniq_new(void);
// The stored copy of `str`, made on first sight; null for a null interner or text or on exhaustion.
char *uniq_string(Uniq *uniq, const char *str);
// `len` bytes of `str` (which need not end there) as an interned string; null for a null interner
// or text, a text of 2 GiB or more, or on exhaustion.
char *uniq_stringn(Uniq *uniq, const char *str, size_t len);
// Interns like uniq_stringn and answers in *marks the marks the string carried before `set` was
// added to them; null as uniq_stringn.
char *uniq_stringn_mark(Uniq *uniq, const char *str, size_t len, unsigned set, unsigned *marks);
// Takes marks off an interned string; no effect on a string this interner does not hold.
void uniq_unmark(Uniq *uniq, const char *interned, unsigned clear);
// Releases every copy at once, then the interner; null is allowed.
void uniq_free(Uniq *uniq);

// The hash the interner uses: fast on long texts, spread over all bits.
uint32_t uniq_hash(const char *str, size_t len);

#endif
