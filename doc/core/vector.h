// A growable array of fixed-size records or of pointers, with optional per-vector callbacks.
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
    int elementSize;
    int length;
    int allocated;
    int contains_pointers;
    char *data;
    void *context;
    const vector_procs *procs;
};

// Owns a copy of every string put in.
extern const vector_procs string_procs;

vector *vector_init(int elementSize, int length);
vector *vector_pointer_init(int length);
vector *vector_string_init(int length);
vector *vector_special_init(const vector_procs *procs, int length, void *context);
vector *vector_copy(const vector *old);
void vector_free(vector *vec);

// In pointer mode `element` is the pointer to store; in record mode it points at the bytes to copy.
int vector_append_element(vector *vec, const void *element);
int vector_insert_elementat(vector *vec, const void *element, int index);
void vector_set_elementat(vector *vec, const void *element, int index);
void *vector_elementat(const vector *vec, int index);
int vector_element_index(vector *vec, const void *element);
void vector_remove_element(vector *vec, const void *element);
void vector_remove_elementat(vector *vec, int i);
int vector_length(const vector *vec);
int vector_setlength(vector *vec, int length);
void vector_sortstrings(vector *vec, int ascending, int ignoreCase);
void vector_set_contains_pointers(vector *vec, int ispointer);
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
