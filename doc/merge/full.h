// Full-preset descriptions: sets of programs with durations, read from "Key:Value" files,
// scheduled into days of 24 hours, and written out as one combined preset or as a chain of child
// presets whose base settings come from a preferences file.
#ifndef DOC_FULL_H
#define DOC_FULL_H

#include <cstdio>

#include "freq.h"
#include "maptable.h"
#include "objman.h"
#include "out.h"
#include "preset.h"
#include "uniq.h"
#include "vector.h"

// One set of the description. The texts point into the description's lines.
struct Set {
    const char *name;
    long double duration; // hours
    const char *comment;
    int wave;         // given to the first entry; 0 when none
    vector *freqlist; // Freq*: one pass through the set; owned by Full.freqlists
    Freq *zero;       // the conversion's zero entry
};

// One piece of a set played on one day.
struct DaySet {
    Set *set;
    long double duration;  // hours of the set in this piece
    long double dwellmult; // 0: dwells as they are
    vector *freqlist;      // Freq*: the entries the piece plays; owned here
};

struct Day {
    vector *daysets;  // DaySet records, in play order
    vector *dayfreqs; // Freq*: the pieces' lists one after the other
};

struct DaySets {
    vector *days; // Day records, in day order
};

struct Full {
    vector *list;      // the description's lines; cut in place while the keys are read
    vector *freqlists; // per "Set" line, a vector of Freq*
    const char *name;  // the file name, not owned
    Uniq *uniq;        // not owned
    maptable *values;  // key -> vector of value texts, in file order
    maptable *freqs;   // entry text -> Freq, owning the entries
    const char *presetname;
    int count;
    long double pause;
    const char *debug;
    vector *sets; // Set*, in file order
    DaySets daysets;
    Freq *zero;  // "0" for 180 seconds, held in `freqs`
    int convert; // entries expanded into 180-second copies
    Out *err;
    ObjMan *obj; // not owned
};

// The most 180-second copies one set may expand into: a run time that still fits 32 bits.
constexpr int FULL_MAX_COPIES = INT32_MAX / 180;

// Reads, checks and schedules the description `name`. Null after a message in objman_err(obj).
Full *full_new(const char *name, Uniq *uniq, int convert, ObjMan *obj);
void full_free(Full *fullp);
// The number of days of 24 hours the sets span end to end, whatever the mode.
int full_days(Full *fullp);
// 1 when the sets are packed into consecutive days ("Pause" is 0), 0 when each set is a day.
int full_userunfor(const Full *fullp);

// Used while the description is built: days and pieces from the sets, then their entries.
int full_schedule(Full *fullp);
// Seconds of one pass through the set (saturating).
int64_t set_dwell(const Set *set);

// The combined preset of `fullp` and, when `other` is non-null, of `other` on the second
// generator, owned by fullp's object manager; null after a message.
Preset *full_merge(Full *fullp, Full *other, int startday);
// Writes one child preset per piece to `out`, each based on `preset` or on the preset that
// `prefs` (set name -> preset file, may be null) names for its set. 1 when every child was written.
int full_chain(Full *fullp, int startday, FILE *out, Preset *preset, maptable *prefs);

// Base presets for the children of a chain: the loaded preset or, per set name, a preset file.
struct Prefs {
    maptable *map;     // set name -> preset file name; not owned, may be null
    maptable *presets; // preset file name -> cleaned base preset (owned by the object manager)
    Preset *orig;      // the cleaned copy of the loaded preset: the default base
    int userunfor;     // run-for mode: "Schedule_Run_For" is the child's own as well
};

// Reads a preferences file of "SetName=PresetFile" lines into a string map that owns its texts.
// Null after "Unable to open prefs file %s", "Invalid pref at line %d in %s" or "Out of memory"
// in `err`.
maptable *prefs_read(const char *prefs_file, Out *err);
// Removes the chain keys from `orig` itself and keeps a copy as the default base; null after a
// message in orig's error buffer.
Prefs *prefs_new(maptable *map, Preset *orig, int userunfor);
// A fresh fast copy of the base for `setname`; null after a message.
Preset *prefs_getpreset(Prefs *prefs, const char *setname);
int prefs_cleanup_preset(Prefs *prefs, Preset *preset);
void prefs_free(Prefs *prefs);

#endif
