// Whole-preset access to key values: collecting the lines of a preset's keys.
#ifndef DOC_PRESET_VALUES_H
#define DOC_PRESET_VALUES_H

#include "preset.h"
#include "vector.h"

// Appends every line of every key of the preset's own table to `list`: keys in table order, the
// lines of one key in their order. 0 with "Out of memory" when `list` cannot grow.
int preset_appendallvalues(Preset *ptr, vector *list);

#endif
