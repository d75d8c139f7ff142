// History copies of a chain that share the children an edit leaves alone.
//
// A shared copy holds the same child presets as the chain it was made from; only its two vectors
// are its own. Before anything writes into a child of such a copy, the child is replaced in that
// copy by a private one, so every other chain that holds the child keeps seeing it unchanged.
//
// The rules of preset.h, as they apply here:
//  - The chain a copy is made from, and every child both hold, are frozen: no history state ever
//    changes again, except for caches (names, run times) and for filling in key tables.
//  - A private child lies over the child it replaces (keytable_over): it shows that child's keys
//    and line list and holds only the keys it changes, as new Values of its own. Its record lives
//    in the manager's arena and owns nothing the manager would have to free.
//  - Line lists are never copied or freed here: a shared copy owns none of them; lists it stops
//    showing go to the manager, which frees them with everything else.
#ifndef DOC_PRESET_SHARE_H
#define DOC_PRESET_SHARE_H

#include "preset.h"
#include "vector.h"

// A chain with its own vectors over the same children; a single preset is copied in full.
Preset *preset_sharedcopy(Preset *old);

// Replaces child `index` of the chain by a private copy; 1, or 0 with the reason in the manager's
// error buffer. Indices outside the chain are left to the caller to reject.
int preset_unshare_child(Preset *chain, int index);
// The same for every valid index of the selection.
int preset_unshare_list(Preset *chain, const int *list, int len);

// The child `index` ready for reading its name: a child without a readable name record derives one
// and writes it into itself, so it is made private to the chain first. Null outside the chain, or
// when memory runs out before the child could be made private.
Preset *preset_namedchild(Preset *chain, int index);

// Makes the chain's first child private when saving is about to write the repeat count into it.
int preset_share_prepare_save(Preset *chain);

// preset_import_list / preset_import for chains whose line lists may be shared: the new lists are
// handed to the manager instead of forcing the chain to copy every list it shows.
int preset_shared_import_list(Preset *ptr, vector *list, int havechildren, int pos);
int preset_shared_import(Preset *ptr, const char *filename, int pos);

#endif
