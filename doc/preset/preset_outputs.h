// Outputs built from the program and frequency lists of loaded presets: database lines, frequency
// list lines, single fields, the two-generator list, and the entry points of the full-preset
// conversions. Everything is written to a stream the caller opened and still owns.
#ifndef DOC_PRESET_OUTPUTS_H
#define DOC_PRESET_OUTPUTS_H

#include <cstdint>
#include <cstdio>

#include "maptable.h"
#include "preset.h"
#include "vector.h"

// One database line per program: the preset's children in chain order, then its own lists.
// A failing child ends the output; 1, or 0 with the reason in the preset's error buffer.
int preset_printcsv(Preset *ptr, FILE *out);
// The lines of the preset's own lists; nothing to write without "Loaded_Programs".
int preset_printcsv_one(Preset *ptr, FILE *out);
// The lines of each child of a chain in order, up to the first that fails.
int child_printcsv(Preset *ptr, FILE *out);

// One frequency list line per single preset (each child of a chain). A preset without
// "Loaded_Frequencies" has no programs and writes an empty line. A failing child does not stop the
// others, but the answer is then 0; a line too long for a record stops all before anything is
// written.
int preset_printfreqlist(Preset *ptr, FILE *out);
// 1 when every frequency list line of the preset (of each child of a chain) fits a record, so that
// nothing is written when one does not; else 0 after the message of value_freqlist_fits.
int preset_freqlist_fits(Preset *ptr);
// preset_printfreqlist without the length check, for a preset preset_freqlist_fits has passed.
int preset_writefreqlist(Preset *ptr, FILE *out);
// The line of one single preset, checked as preset_writefreqlist's are.
int printchildfreq(Preset *ptr, FILE *out);

// One line per single preset with the value texts of `field`, looked up through the base preset;
// an empty line where the preset lacks it. Write errors are not reported.
void preset_printfield(Preset *ptr, const char *field, FILE *out);

// "Repeat_Each_Program" through the base preset, 1 when absent; INT64_MIN (after "Invalid program
// repeat in %s") when it holds no number or more than an int can count.
int64_t preset_getrepeat(Preset *ptr);

// The parsed entries of "Loaded_Frequencies", each program's block repeated; empty without the key.
// A new vector the caller frees, or null after a message. The key's own parse cache is left alone.
vector *preset_getfreqs(Preset *ptr);

// The two-generator list of the first two presets of `list`, as bare comma-separated text.
int preset_twogen(Preset *ptr, vector *list, FILE *out);

// Appends to `list` the preset converted from one or two descriptions, its days numbered from
// `startday`; sets the template variable "end" from "start" when the first preset has one.
int preset_convertfromfull(vector *list, const char *fullpreset1, const char *fullpreset2,
                           int startday);
// Sets "end" to "start" + `days` - 1 in the string map `vars`; nothing when "start" is no number.
int setdays(maptable *vars, int days, Out *err);

// Writes the child presets of the chain built from a description, based on the first preset of
// `list` or on the presets `prefs` names per set.
int preset_chain(vector *list, const char *fullpreset1, int startday, FILE *out, maptable *prefs);

#endif
