// A growable array of fixed-size records or of pointers, with optional per-vector callbacks.
//
// Invariants: 0 <= length <= allocated; slots are zeroed when first made, so a vector lengthened by
// vector_setlength reads as zero records or null pointers; an operation that fails answers -1 (or
// null) and leaves the elements as they were (vector_set_elementat excepted). A vector without
// `data` is unusable: its operations fail or do nothing.
//
// Ownership: the vector owns its block. Elements are the caller's unless the procs take them over:
// `vp_append` runs on each element as it is stored (string vectors copy the text there) and
// `vp_free` on each one leaving the vector (set over, removed, cut off by vector_setlength, freed).
// Pointers into the block (vector_elementat in record mode, vector_getdata) hold until the vector
// grows; inserting or removing moves elements under them.
#ifndef DOC_VECTOR_H
#define DOC_VECTOR_H

struct vector;

struct vector_procs {
    vector *(*vp_init)(int length, void *context);
    void (*vp_append)(vector *vec, void *slot, void *context);
    void (*vp_free)(vector *vec, void *slot, void *context);
    int (*vp_equals)(vector *vec, const void *e1, const void *e2, void *context);
};

struct vector {
    int elementSize;       // bytes per slot
    int length;            // elements in use
    int allocated;         // slots in `data`
    int contains_pointers; // slots hold pointers, stored and answered as such; else records
    char *data;
    void *context;             // handed to the procs
    const vector_procs *procs; // not owned; may be null
};

// Owns a copy of every string put in; its strings compare by text.
extern const vector_procs string_procs;

// A record vector of `length` zeroed elements of `elementSize` bytes, with room for more; null on a
// bad size or exhaustion. The other constructors answer the same way.
vector *vector_init(int elementSize, int length);
// A pointer vector of `length` null pointers; the pointers stay the caller's.
vector *vector_pointer_init(int length);
// A pointer vector that owns a copy of every string stored and frees it when it leaves.
vector *vector_string_init(int length);
// A vector made by `procs`->vp_init when it has one, else a record vector of pointer-sized records;
// `procs` is not copied and must outlive the vector.
vector *vector_special_init(const vector_procs *procs, int length, void *context);
// A new vector with the same elements, procs and context (vp_append runs on each, so string vectors
// copy their strings); null for null or on failure.
vector *vector_copy(const vector *old);
// The same with room for exactly its elements (one slot at least), for a vector that will not
// grow.
vector *vector_copy_exact(const vector *old);
// Runs vp_free on each element, then frees the vector; null is allowed.
void vector_free(vector *vec);

// In pointer mode `element` is the pointer to store; in record mode it points at the bytes to copy.
// Append and insert answer the new length; -1 on failure, a string copy that failed included.
int vector_append_element(vector *vec, const void *element);
// Stores before element `index`, which must already exist (0 <= index < length; not at the end).
int vector_insert_elementat(vector *vec, const void *element, int index);
// Replaces element `index` (vp_free, then vp_append); ignored out of range. A string copy that
// cannot be made leaves null there.
void vector_set_elementat(vector *vec, const void *element, int index);
// Element `index`, which the caller keeps in range (not checked): the pointer in pointer mode, the
// slot's address in record mode.
void *vector_elementat(const vector *vec, int index);
// The first index whose element is `element` (same pointer, or equal by vp_equals; in record mode
// by vp_equals or by bytes); -1 when none is.
int vector_element_index(vector *vec, const void *element);
// Removes the first element vector_element_index finds, if any, running vp_free on it.
void vector_remove_element(vector *vec, const void *element);
// Removes element `i` (vp_free runs on it) and moves the later ones down; ignored out of range.
void vector_remove_elementat(vector *vec, int i);
// The number of elements; -1 for an unusable vector.
int vector_length(const vector *vec);
// Cuts to `length` (vp_free runs on the elements cut off) or lengthens with zeroed elements (no
// vp_append); answers `length`, -1 on failure.
int vector_setlength(vector *vec, int length);
// Sorts a pointer vector of strings in place, null first when ascending; `ignoreCase` folds ASCII
// letters only, so the order never depends on the locale.
void vector_sortstrings(vector *vec, int ascending, int ignoreCase);
// Switches between pointer and record mode; for vectors of pointer-sized slots only.
void vector_set_contains_pointers(vector *vec, int ispointer);
// The block itself, `allocated` slots of `elementSize` bytes; valid until the vector grows.
void *vector_getdata(vector *vec);

// vector_append_element for a plain pointer vector, with the common case (room left) inline.
inline int vector_append_pointer(vector *vec, const void *element)
{
    if (vec->contains_pointers && !vec->procs && vec->data && vec->length < vec->allocated) {
        reinterpret_cast<const void **>(vec->data)[vec->length] = element;
        return ++vec->length;
    }
    return vector_append_element(vec, element);
}

#endif
