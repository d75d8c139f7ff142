// Run times of presets, chains and selections of children, in seconds, and their texts.
//
// Times are computed in 64 bits, so long chains with large repeat counts keep their true length;
// the `int` answers saturate at INT_MAX. -1 means unbounded (a run time) or no frequencies (a
// dwell).
#ifndef DOC_PRESET_RUNTIME_H
#define DOC_PRESET_RUNTIME_H

#include <cstdint>

#include "preset.h"

// Bytes of every buffer a time is rendered into; a rendering needs far fewer.
#define PRESET_TIMEBUF 1024

// One pass over the preset's frequencies, with multiplier, spacer and repeats; cached.
int64_t preset_dwell64(Preset *ptr);
int preset_dwell(Preset *ptr);
// One preset: its run-for hours, else unbounded when it repeats forever, else its dwell.
int64_t preset_internal_runtime64(Preset *ptr);
int preset_internal_runtime(Preset *ptr);
// A preset, or the sum over a chain's children (without the chain's repeat count); cached.
int64_t preset_runtime64(Preset *ptr);
int preset_runtime(Preset *ptr);

// Renders `runtime` into `str` (PRESET_TIMEBUF bytes) as [marker ][N day(s) ]HH:MM:SS or
// "forever", applying the repeat count of `ptr`; `forever` is the marker of a run that repeats
// forever. Answers `str`.
char *preset_calcruntimestr64(Preset *ptr, int64_t runtime, const char *forever, char *str);
char *preset_calcruntimestr(Preset *ptr, int runtime, const char *forever, char *str);
// The run time with the marker "forever ", as shown beside the chain.
char *preset_runtimestr(Preset *ptr, char *str);
// Interned texts without a marker: the whole preset, and the listed children of the chain `ptr`
// (for a single preset, entry 0 stands for the preset itself). Null when memory runs out.
char *preset_time(Preset *ptr);
char *preset_timechildren(Preset *ptr, const int *list, int len);

#endif
