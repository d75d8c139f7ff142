// Merging presets: gathering the lines of one key over presets and chains, replacing and emptying
// keys, the merged notes, and the two merges (program lists and notes, or every key).
#ifndef DOC_PRESET_MERGE_H
#define DOC_PRESET_MERGE_H

#include "preset.h"
#include "vector.h"

// Appends the lines of key `prefix` of the preset's own table to `list`; a chain gives those of its
// children's own tables, in chain order. 1, or 0 with "Out of memory".
int preset_appendvalues(Preset *ptr, const char *prefix, vector *list);

// The preset's Values in table order, or sorted in the order the writer writes them; a new vector
// the caller frees, or null with "Out of memory".
vector *getvalues(Preset *ptr);
vector *sortkeys(Preset *ptr);

// Makes the whole key line `buf` the only line of key `prefix` in the own table, creating the key
// when needed.
int preset_replaceprefix(Preset *ptr, const char *prefix, const char *buf);
// Gives a key the preset holds (itself or through its base preset) one line with an empty value
// text, in the preset's own table; an absent key stays absent. The base preset is never changed.
int preset_emptyprefix(Preset *ptr, const char *prefix);
// Makes the key's lines in the own table the lines of that key in all `presets`, in list order.
int preset_mergelabel(Preset *ptr, vector *presets, const char *prefix);
// Makes "Preset_Notes" the descriptions and notes of all `presets` (a chain: of all its children).
int preset_getnotes(Preset *ptr, vector *presets);
// Adds every line of every key of `presets` from the second on to the preset.
int preset_mergeall(Preset *ptr, vector *presets);

// Merges `presets` (normally headed by `ptr`) into `ptr`, which loses its name line: program,
// frequency and List5 lines are concatenated and the descriptions move into the notes, or, with
// `everything`, all keys of the others are added. 1, or 0 with the reason in the error buffer.
int preset_merge(Preset *ptr, vector *presets, int everything);

#endif
