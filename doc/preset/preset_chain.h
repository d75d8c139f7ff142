// Chains of child presets: building a chain, importing, deleting and moving children, copies for
// the undo history, ownership of the per-child line lists, and the chain's repeat count.
#ifndef DOC_PRESET_CHAIN_H
#define DOC_PRESET_CHAIN_H

#include "preset.h"
#include "vector.h"

int preset_ischain(Preset *ptr);
// The child presets, or null for a single preset.
vector *preset_children(Preset *ptr);
int preset_childrencount(Preset *preset);
// Child `index` of the chain; null outside the chain and for a single preset.
Preset *preset_childat(Preset *chain, int index);

// Turns a single preset into a chain whose child 0 is the former preset; with `newname`, the chain
// also takes that file name. A chain only takes the name.
int preset_makechain(Preset *ptr, const char *newname);

// Both answer the number of children added (0 on failure, reason in the manager's error buffer).
// `pos` is the index before which the new children go; below 0 or past the end appends.
// `err` and `errlen` are not written.
int preset_import(Preset *ptr, const char *filename, int pos, char *err, int errlen);
// `list` is one preset's line list or, with `havechildren`, a list of per-child line lists. The
// call always takes `list` over: what it does not hand to the chain it frees, also on failure.
int preset_import_list(Preset *ptr, vector *list, int havechildren, int pos, char *err, int errlen);
// Moves the block of children from `curlen` to the end so that it starts at `pos`, in both vectors.
int preset_swap(Preset *ptr, int pos, int curlen);

// Selections are ascending, distinct child indices.
int preset_deletechildren(Preset *ptr, const int *list, int len);
int preset_move_up(Preset *ptr, const int *list, int len);
int preset_move_down(Preset *ptr, const int *list, int len);

// An independent preset with the same content in the same manager; lines are regenerated from the
// key tables where the preset or a child was edited.
Preset *preset_copy(Preset *old);
// A preset made from the line-list image of `old`; a chain's copy shares the per-child lists.
Preset *preset_fastcopy(Preset *old);
// Gives the chain per-child lists of its own, so that it may add to and free them.
int preset_ownchildren(Preset *ptr);
// A history copy of a chain whose edit leaves the list of line lists alone shows the same outer
// vector: lending marks the owner, borrowing marks the copy, and every operation that changes the
// outer vector first takes a copy of its own (a lent vector then goes to the manager).
int preset_lend_outerlist(Preset *ptr);
int preset_own_outerlist(Preset *ptr);
// Hands a line list the chain no longer shows to the manager instead of freeing it: a removed or
// replaced child, or another chain, may still show it. 1, or 0 with "Out of memory".
int preset_retire_lines(Preset *ptr, vector *lines);

// The number of times the whole chain runs (0: forever), cached after the first read.
int preset_repeatchain(Preset *ptr);
int preset_repeatchain_real(Preset *ptr);
// Keeps `val` in the cache only; the keys take it when the chain is saved.
int preset_setrepeatchain(Preset *preset, int val);
// Writes a changed repeat count into the first child (or the single preset) before saving.
int preset_checkrepeatchain(Preset *ptr);

#endif
