// The object manager: owns a document's or a run's objects by type, its strings and its errors.
//
// Ownership: an object added under a registered type belongs to the manager until objman_remove
// takes it back; objman_free runs the type's release routine on it. Interned strings, records from
// objman_alloc and the cached frequency records live exactly as long as the manager.
//
// Release order (objman_free): the error text goes first; then the types in the slot order of `map`
// (set by the hashes of their names, not by registration), each type's objects in the order they
// were listed, so a release routine must not use an object of another type; then the frequency
// records, the interned strings and the arena, which every release routine may still read.
#ifndef DOC_OBJMAN_H
#define DOC_OBJMAN_H

#include "arena.h"
#include "maptable.h"
#include "out.h"
#include "uniq.h"
#include "vector.h"

typedef void (*objman_freeproc)(void *object);

// One registered type: its name (owned), its objects in listed order, their release routine.
struct ObjData {
    char *type;
    vector *list;
    objman_freeproc freeproc;
};

struct ObjMan {
    maptable *map;   // type name -> ObjData, owned
    maptable *ptrs;  // the added objects by address, so that none is added twice
    maptable *freqs; // frequency text -> Freq (freq.h); keys are interned strings, not copied
    Uniq *uniq;      // interned strings
    Out *err;        // messages of the operations made with this manager
    ObjData *last;   // the type used last: objects mostly come in runs of one type
    Arena arena;     // records that live exactly as long as the manager; released with it
};

// An empty manager with its string type registered; null on exhaustion.
ObjMan *objman_new(void);
// Releases everything the manager owns, in the order above, then the manager; null is allowed.
void objman_free(ObjMan *objman);
// Registers `type` with the routine that releases its objects; 1, or 0 when it is registered
// already (registering again would orphan its objects), an argument is null or memory runs out.
int objman_register(ObjMan *objman, const char *type, objman_freeproc freeproc);
// Hands `value` to the manager under `type`; 1, or 0 when the type is unknown, `value` is null or
// memory runs out (the caller keeps it), or it was added already (then also told on stderr).
int objman_add(ObjMan *objman, const char *type, void *value);
// Zeroed memory that lives until the manager is freed; null when memory runs out. Objects made
// here are new by construction, so they need no registration unless they hold memory of their own.
void *objman_alloc(ObjMan *objman, size_t size);
// Lists an object made by objman_alloc under `type`, so that the type's release routine runs for
// it when the manager is freed (it must not free the record itself). 1 or 0.
int objman_keep(ObjMan *objman, const char *type, void *value);
// Takes `value` back from the manager, which no longer releases it; 1 when `type` is registered
// (whether or not `value` was listed), 0 when it is not.
int objman_remove(ObjMan *objman, const char *type, void *value);
// The one object of `type`; null when there is none, several or no such type.
void *objman_get(ObjMan *objman, const char *type);
// The interned copy of `str`: equal texts answer one address, valid as long as the manager. Null
// for null; on exhaustion null after "Out of memory" in the manager's error text.
char *objman_add_string(ObjMan *objman, const char *str);
// The manager's interner and error text; null for a null manager.
Uniq *objman_uniq(ObjMan *objman);
Out *objman_err(ObjMan *objman);

#endif
