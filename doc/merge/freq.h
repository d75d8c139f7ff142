// Frequency entries: a frequency or a sweep with its dwell and optional attributes.
//
// Values are kept as the text that was written (interned), so printing reproduces every number
// exactly; only the integer attributes are numbers.
#ifndef DOC_FREQ_H
#define DOC_FREQ_H

#include <cstdint>

#include "objman.h"
#include "out.h"
#include "uniq.h"

static_assert(sizeof(intmax_t) == sizeof(int64_t), "entries print their integers with %jd");

// The mark of an unset integer attribute (wave, gate, duty).
constexpr int64_t FREQ_UNSET = INTMAX_MIN;

// The dwell every list is measured in, and the one a printed entry leaves out.
constexpr int64_t FREQ_DEFAULT_DWELL = 180;

// The size every caller gives for one printed entry.
constexpr int FREQ_BUFSIZE = 1024;

struct Freq {
    const char *first;     // frequency or start of a sweep, never null
    const char *last;      // end of a sweep, or null
    int64_t dwell;         // seconds
    int64_t wave;          // "W", FREQ_UNSET when absent
    int64_t gate;          // "G", FREQ_UNSET when absent
    const char *phase;     // "P"
    const char *factor;    // "F"
    const char *constant;  // "C": the second generator's frequency while this entry plays
    const char *amplitude; // "A"
    int64_t duty;          // "D", FREQ_UNSET when absent
    const char *offset;    // "O", or "o" stored with a leading "-"
    int firstofset;        // first entry of its program
    Out *err;              // where later operations on the entry report
};

// Parses one entry; strings go into `uniq`, messages (parse errors, "Out of memory") into `err`.
// Answers null on failure, after exactly one message.
Freq *freq_new(const char *str, int64_t def_dwell, Uniq *uniq, Out *err);
// The dwell of an entry in the plain form "F", "F-F", "F=D" or "F-F=D" (F digits with an optional
// point and digits, D at most 18 digits), read without parsing or caching it: what freq_new would
// give, 180 when absent. Answers 0 for every other text, which then needs freq_new.
int freq_plain_dwell(const char *str, int64_t *dwell);
// Releases one parsed entry; the object manager calls it for every cached entry.
void freq_free(Freq *freq);
// A record sharing the strings and error buffer; null (and "Out of memory" in `err`) on exhaustion.
Freq *freq_copy(const Freq *freq);

// The manager's shared entry for `str`, parsed with a dwell of 180 on first request.
// Failures answer null with one message in the manager's error buffer and are not cached.
Freq *objman_freqforstr(ObjMan *objman, const char *str);

void freq_setwave(Freq *freq, int64_t wave); // 0 unsets
void freq_setfirst(Freq *freq);
int freq_is_sweep(const Freq *freq);
int64_t freq_dwell(const Freq *freq);
void freq_fix_dwell(Freq *freq);

// Printing writes NUL-terminated text from `buf`, never past `endbuf` - 1; what does not fit is
// cut.
void freq_append(const Freq *freq, char *buf, char *endbuf, int force_dwell);
// The dwell is scaled by `dwellmult` unless it is 0.
void freq_append_mult(const Freq *freq, char *buf, char *endbuf, int force_dwell,
                      long double dwellmult);
// Prints the entry as copies of a 180-second entry and sets its dwell to 180; `newkey` (1024
// bytes, may be null) receives the single-entry text. Answers the copy count, 0 on failure.
int freq_appendnodwell(Freq *freq, char *buf, char *endbuf, char *newkey);

// Width of one of `count` equal steps of a sweep, on the numeric readings of its values.
long double freq_get_incr(const Freq *freq, int count);

// Numeric reading of a stored value: the light form as a wavelength in nm gives hertz; NaN when
// the text holds no number.
long double light_getld(const char *str);

int64_t make_mutiple_180(int64_t val);
int64_t calcdwell(int64_t old, long double dwellmult);
int64_t checkdwell(int64_t old, long double dwellmult);

#endif
