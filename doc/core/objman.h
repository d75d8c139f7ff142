// The object manager: owns every object of a document or a run by type, plus its strings and errors.
#ifndef DOC_OBJMAN_H
#define DOC_OBJMAN_H

#include "arena.h"
#include "maptable.h"
#include "out.h"
#include "uniq.h"
#include "vector.h"

typedef void (*objman_freeproc)(void *object);

struct ObjData {
    char *type;
    vector *list;
    objman_freeproc freeproc;
};

struct ObjMan {
    maptable *map;
    maptable *ptrs;
    maptable *freqs;
    Uniq *uniq;
    Out *err;
    ObjData *last; // the type used last: objects mostly come in runs of one type
    Arena arena;   // records that live exactly as long as the manager; released with it
};

ObjMan *objman_new(void);
void objman_free(ObjMan *objman);
int objman_register(ObjMan *objman, const char *type, objman_freeproc freeproc);
int objman_add(ObjMan *objman, const char *type, void *value);
// Zeroed memory that lives until the manager is freed; null when memory runs out. Objects made
// here are new by construction, so they need no registration unless they hold memory of their own.
void *objman_alloc(ObjMan *objman, size_t size);
// Lists an object made by objman_alloc under `type`, so that the type's release routine runs for
// it when the manager is freed (it must not free the record itself). 1 or 0.
int objman_keep(ObjMan *objman, const char *type, void *value);
int objman_remove(ObjMan *objman, const char *type, void *value);
void *objman_get(ObjMan *objman, const char *type);
char *objman_add_string(ObjMan *objman, const char *str);
Uniq *objman_uniq(ObjMan *objman);
Out *objman_err(ObjMan *objman);

#endif
