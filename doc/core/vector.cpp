// Growable array of records or pointers. All sizes are checked against int overflow, and every
// growth happens before anything is stored, so a failed operation leaves the vector as it was.
#include "vector.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "xmalloc.h"

namespace {

// Append hook for string vectors: the slot already holds the caller's pointer, which is replaced
// in place by its duplicate, so the vector owns every string it holds.
void string_append(vector *, void *slot, void *)
{
    char **p = static_cast<char **>(slot);
    *p = xstrdup(*p);
}

// Frees the owned copy whenever an element is removed, overwritten, cut off or freed with the
// vector.
void string_free(vector *, void *slot, void *) { xfree(*static_cast<char **>(slot)); }

// Equal when both are null or their texts match; a null against a text is unequal.
int string_equals(vector *, const void *e1, const void *e2, void *)
{
    const char *a = static_cast<const char *>(e1);
    const char *b = static_cast<const char *>(e2);
    if (!a || !b)
        return a == b;
    return strcmp(a, b) == 0;
}

// Slots for a vector created or lengthened to n elements; 0 when that would overflow.
int slots_for(int n)
{
    // Adds 20% plus 10 spare slots, computed in long long so a length near INT_MAX cannot
    // overflow: 0 elements get 10 slots, 100 get 130.
    long long slots = static_cast<long long>(n) + n / 5 + 10;
    return slots > INT_MAX ? 0 : static_cast<int>(slots);
}

char *slot_at(const vector *vec, int index)
{
    // The offset is computed in size_t so index times elementSize cannot overflow int.
    return vec->data + static_cast<size_t>(index) * vec->elementSize;
}

// Resizes the block to `slots` elements, zero-filling the new ones; false on exhaustion.
bool reallocate(vector *vec, int slots)
{
    // A zero count from slots_for means the size overflowed, so it is refused here.
    if (slots <= 0)
        return false;
    size_t bytes = static_cast<size_t>(slots) * vec->elementSize;
    // The vector's pointer and count change only after xrealloc succeeds, so a failure leaves the
    // old block and counts in place.
    char *data = static_cast<char *>(xrealloc(vec->data, bytes));
    if (!data)
        return false;
    // Only growth is zero-filled, starting after the old allocated slots.
    if (slots > vec->allocated)
        memset(data + static_cast<size_t>(vec->allocated) * vec->elementSize, 0,
               static_cast<size_t>(slots - vec->allocated) * vec->elementSize);
    vec->data = data;
    vec->allocated = slots;
    return true;
}

// Makes room for one more element by doubling.
bool ensure_room(vector *vec)
{
    if (vec->length < vec->allocated)
        return true;
    // Doubling past INT_MAX is refused; an empty block starts at 10 slots.
    if (vec->allocated > INT_MAX / 2)
        return false;
    return reallocate(vec, vec->allocated > 0 ? vec->allocated * 2 : 10);
}

void store(vector *vec, char *slot, const void *element)
{
    // Pointer vectors store the pointer value itself; record vectors copy elementSize bytes from
    // where element points.
    if (vec->contains_pointers)
        memcpy(slot, &element, sizeof element);
    else
        memcpy(slot, element, vec->elementSize);
}

// A string vector whose copy could not be made holds null where a string was given; such a
// store is reported as a failure instead of silently losing the text.
bool copy_lost(const vector *vec, const char *slot, const void *element)
{
    // Only string vectors duplicate, and a null element stored as null is not a lost copy.
    if (vec->procs != &string_procs || !element)
        return false;
    return *reinterpret_cast<char *const *>(slot) == nullptr;
}

void call_append(vector *vec, char *slot)
{
    if (vec->procs && vec->procs->vp_append)
        vec->procs->vp_append(vec, slot, vec->context);
}

void call_free(vector *vec, char *slot)
{
    if (vec->procs && vec->procs->vp_free)
        vec->procs->vp_free(vec, slot, vec->context);
}

int compare_asc(const void *a, const void *b)
{
    const char *x = *static_cast<char *const *>(a);
    const char *y = *static_cast<char *const *>(b);
    // Null strings sort before any text, and two nulls compare equal.
    if (!x || !y)
        return (x != nullptr) - (y != nullptr);
    return strcmp(x, y);
}

int compare_nocase_asc(const void *a, const void *b)
{
    const unsigned char *x = *static_cast<unsigned char *const *>(a);
    const unsigned char *y = *static_cast<unsigned char *const *>(b);
    if (!x || !y)
        return (x != nullptr) - (y != nullptr);
    // ASCII folding only: the texts are 8-bit and must not depend on the locale.
    for (;; x++, y++) {
        int cx = (*x >= 'A' && *x <= 'Z') ? *x + 32 : *x;
        int cy = (*y >= 'A' && *y <= 'Z') ? *y + 32 : *y;
        // Stops at the first difference or at the shared terminating NUL; a prefix sorts before
        // its longer text because its 0 is below any other byte.
        if (cx != cy || cx == 0)
            return cx - cy;
    }
}

// Descending order swaps the arguments of the ascending comparison.
int compare_desc(const void *a, const void *b) { return compare_asc(b, a); }
int compare_nocase_desc(const void *a, const void *b) { return compare_nocase_asc(b, a); }

} // namespace

// No init hook, so vector_special_init makes string vectors with pointer-sized slots through
// vector_init.
const vector_procs string_procs = {nullptr, string_append, string_free, string_equals};

vector *vector_init(int elementSize, int length)
{
    if (elementSize <= 0 || length < 0)
        return nullptr;
    // Length elements count as present at once and are zero-filled by xcalloc; the next check
    // keeps slots times elementSize within size_t.
    int slots = slots_for(length);
    if (slots == 0 || static_cast<size_t>(slots) > SIZE_MAX / elementSize)
        return nullptr;
    vector *vec = static_cast<vector *>(xcalloc(1, sizeof(vector)));
    if (!vec)
        return nullptr;
    vec->data = static_cast<char *>(xcalloc(slots, elementSize));
    if (!vec->data) {
        xfree(vec);
        return nullptr;
    }
    vec->elementSize = elementSize;
    vec->length = length;
    vec->allocated = slots;
    return vec;
}

vector *vector_pointer_init(int length)
{
    vector *vec = vector_init(sizeof(void *), length);
    // Elements are then returned as the stored pointers rather than as slot addresses.
    if (vec)
        vec->contains_pointers = 1;
    return vec;
}

vector *vector_string_init(int length)
{
    vector *vec = vector_special_init(&string_procs, length, nullptr);
    if (vec)
        vec->contains_pointers = 1;
    return vec;
}

vector *vector_special_init(const vector_procs *procs, int length, void *context)
{
    // A vp_init hook builds the vector itself, otherwise it gets pointer-sized slots; procs and
    // context are set after either path.
    vector *vec = (procs && procs->vp_init) ? procs->vp_init(length, context)
                                            : vector_init(sizeof(void *), length);
    if (vec) {
        vec->procs = procs;
        vec->context = context;
    }
    return vec;
}

namespace {

vector *copy_with_room(const vector *old, int slots)
{
    // Copies the header, including procs, context and the pointer flag, then the used bytes into a
    // fresh zeroed block; each element then goes through the append hook, so a string vector gets
    // its own copies of the texts.
    vector *vec = static_cast<vector *>(xmalloc(sizeof(vector)));
    if (!vec)
        return nullptr;
    *vec = *old;
    vec->data = static_cast<char *>(xcalloc(slots, old->elementSize));
    if (!vec->data) {
        xfree(vec);
        return nullptr;
    }
    vec->allocated = slots;
    memcpy(vec->data, old->data, static_cast<size_t>(old->length) * old->elementSize);
    for (int i = 0; i < vec->length; i++) {
        char *slot = slot_at(vec, i);
        // The original pointer is kept only for string vectors, so copy_lost can tell a failed
        // duplicate from a stored null.
        const void *element =
            vec->procs == &string_procs ? *reinterpret_cast<void **>(slot) : nullptr;
        call_append(vec, slot);
        if (copy_lost(vec, slot, element)) {
            vec->length = i; // the copies made so far are released with the vector
            vector_free(vec);
            return nullptr;
        }
    }
    return vec;
}

} // namespace

vector *vector_copy(const vector *old)
{
    int slots = old && old->data ? slots_for(old->length) : 0;
    return slots ? copy_with_room(old, slots) : nullptr;
}

vector *vector_copy_exact(const vector *old)
{
    // The exact copy has as many slots as elements, but at least one, since reallocate and
    // slots_for never make a zero-slot block.
    return old && old->data ? copy_with_room(old, old->length > 0 ? old->length : 1) : nullptr;
}

void vector_free(vector *vec)
{
    if (!vec)
        return;
    // Without a free callback there is nothing to visit; text buffers hold millions of slots.
    if (vec->data && vec->procs && vec->procs->vp_free)
        for (int i = 0; i < vec->length; i++)
            call_free(vec, slot_at(vec, i));
    xfree(vec->data);
    xfree(vec);
}

int vector_append_element(vector *vec, const void *element)
{
    // A vector whose data is null is unusable: operations on it report -1 or do nothing.
    if (!vec->data || !ensure_room(vec))
        return -1;
    char *slot = slot_at(vec, vec->length);
    store(vec, slot, element);
    call_append(vec, slot);
    // The length is not raised, so the null slot stays past the end and is never seen.
    if (copy_lost(vec, slot, element))
        return -1;
    return ++vec->length;
}

int vector_insert_elementat(vector *vec, const void *element, int index)
{
    // The index must name an existing element, so inserting at the length is refused here.
    if (!vec->data || index < 0 || index >= vec->length || !ensure_room(vec))
        return -1;
    char *slot = slot_at(vec, index);
    size_t tail = static_cast<size_t>(vec->length - index) * vec->elementSize;
    // Shifts the tail one slot up before storing; if the copy is lost the tail is shifted back,
    // restoring the vector.
    memmove(slot + vec->elementSize, slot, tail);
    store(vec, slot, element);
    call_append(vec, slot);
    if (copy_lost(vec, slot, element)) {
        memmove(slot, slot + vec->elementSize, tail);
        return -1;
    }
    return ++vec->length;
}

void vector_set_elementat(vector *vec, const void *element, int index)
{
    if (!vec->data || index < 0 || index >= vec->length)
        return;
    char *slot = slot_at(vec, index);
    // The old element's free hook runs before the new one is stored; a string vector duplicates
    // the caller's text, so the caller keeps its own.
    call_free(vec, slot);
    store(vec, slot, element);
    call_append(vec, slot);
}

// No bounds check, so the index must be in range; pointer vectors give the stored pointer, record
// vectors the slot's address, which may move when the vector grows.
void *vector_elementat(const vector *vec, int index)
{
    char *slot = slot_at(vec, index);
    if (vec->contains_pointers)
        return *reinterpret_cast<void **>(slot);
    return slot;
}

int vector_element_index(vector *vec, const void *element)
{
    if (!vec->data)
        return -1;
    int (*equals)(vector *, const void *, const void *, void *) =
        vec->procs ? vec->procs->vp_equals : nullptr;
    for (int i = 0; i < vec->length; i++) {
        char *slot = slot_at(vec, i);
        if (vec->contains_pointers) {
            void *stored = *reinterpret_cast<void **>(slot);
            // The same address matches first, then the equals hook if there is one; record vectors
            // compare with the hook or byte for byte.
            if (stored == element || (equals && equals(vec, element, stored, vec->context)))
                return i;
        } else if (equals ? equals(vec, element, slot, vec->context) != 0
                          : memcmp(slot, element, vec->elementSize) == 0) {
            return i;
        }
    }
    return -1;
}

void vector_remove_element(vector *vec, const void *element)
{
    int i = vector_element_index(vec, element);
    if (i >= 0)
        vector_remove_elementat(vec, i);
}

void vector_remove_elementat(vector *vec, int i)
{
    if (!vec->data || i < 0 || i >= vec->length)
        return;
    char *slot = slot_at(vec, i);
    call_free(vec, slot);
    // Frees the element, then closes the gap; the vacated last slot keeps stale bytes until
    // vector_setlength zeroes them on growth.
    memmove(slot, slot + vec->elementSize,
            static_cast<size_t>(vec->length - i - 1) * vec->elementSize);
    vec->length--;
}

// -1 marks a vector without data.
int vector_length(const vector *vec) { return vec->data ? vec->length : -1; }

int vector_setlength(vector *vec, int length)
{
    if (!vec->data || length < 0)
        return -1;
    // Growing past the allocation reallocates with the usual spare room from slots_for.
    if (length > vec->allocated && !reallocate(vec, slots_for(length)))
        return -1;
    if (length > vec->length) {
        // Slots past the old length may still hold removed elements' bytes.
        memset(slot_at(vec, vec->length), 0,
               static_cast<size_t>(length - vec->length) * vec->elementSize);
    } else {
        // Shrinking runs the free hook on each dropped element; growing adds zeroed elements
        // without calling any append hook.
        for (int i = length; i < vec->length; i++)
            call_free(vec, slot_at(vec, i));
    }
    vec->length = length;
    return length;
}

void vector_sortstrings(vector *vec, int ascending, int ignoreCase)
{
    if (!vec->data || vec->length < 2)
        return;
    int (*cmp)(const void *, const void *) =
        ignoreCase ? (ascending ? compare_nocase_asc : compare_nocase_desc)
                   : (ascending ? compare_asc : compare_desc);
    // The comparators read each slot as a char pointer, so the order is that of string pointers.
    qsort(vec->data, vec->length, vec->elementSize, cmp);
}

void vector_set_contains_pointers(vector *vec, int ispointer)
{
    // Changes how elements are stored and returned from now on; slots already stored are not
    // converted.
    vec->contains_pointers = ispointer;
}

// The raw block, valid only until the vector next grows.
void *vector_getdata(vector *vec) { return vec->data; }
