// Legacy key upgrade: old control-style keys ("Text20", "Check6(0)") become their descriptive
// names.
#ifndef DOC_UPGRADE_H
#define DOC_UPGRADE_H

#include "maptable.h"
#include "objman.h"

// 232 pairs of legacy key and current key, then a pair of nulls.
#define KEYNAMES_PAIRS 232
extern const char *const keynames[2 * KEYNAMES_PAIRS + 2];

// The legacy-to-current map, built on first use and kept for the life of the process; null on
// exhaustion.
maptable *getkeynames(void);
// Drops a partly built map so the next call starts afresh; answers null.
maptable *keyname_err(void);

// The line with a legacy key replaced by its current name, interned; other lines are interned
// unchanged. Null with "Out of memory" in the manager's error buffer on exhaustion.
char *upgrade_string(ObjMan *objman, const char *str);

#endif
