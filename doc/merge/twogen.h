// Two frequency lists laid side by side so one list drives both generators: each output entry is
// an entry of one list carrying, as its constant ("C"), the first value of the entry that plays
// beside it in the other list. The second generator cannot sweep, so sweeps are cut into
// 180-second steps.
#ifndef DOC_TWOGEN_H
#define DOC_TWOGEN_H

#include <cstddef>

#include "freq.h"
#include "out.h"
#include "vector.h"

struct TwoGen;

// Formats one output entry into `buf` (FREQ_BUFSIZE bytes), and for the List5 shape adds its line
// to `outlist`. Answers 1, or 0 after a message.
typedef int (*twogen_writer)(TwoGen *twogen, Freq *freq, char *buf, char *endbuf);

// The state of one build; it owns nothing. The entries are shared records that a pairing changes
// for the length of one output entry and then restores.
struct TwoGen {
    vector *list1;     // Freq* for the first generator; null counts as empty
    vector *list2;     // Freq* for the second generator; null counts as empty
    Freq zero;         // stands in for the missing partner: "0", 180 seconds
    Out *out;          // the comma-separated text; null in the List5 shape
    const char *file1; // source names, for messages
    const char *file2;
    int force_dwell; // print the dwell even when it is 180
    twogen_writer append;
    vector *outlist;       // string vector receiving the List5 lines; null in the List4 shape
    long double dwellmult; // 0: dwells as they are
    int outlist_start;     // lines `outlist` held before this build
};

// The comma-separated list (the caller adds key and quotes). Answers the number of output
// entries, 1 when both lists are empty, -1 after a message in the shared error buffer.
int freq_merge_list4(vector *list1, vector *list2, const Freq *zero, Out *out, const char *file1,
                     const char *file2, int force_dwell, long double dwellmult);
// One "List5" line per output entry, appended to the string vector `outlist`; dwells are always
// written. Answers as freq_merge_list4.
int freq_merge_list5(vector *list1, vector *list2, vector *outlist, const Freq *zero,
                     const char *file1, const char *file2, long double dwellmult);

// The List5 line of one entry, as freq_merge_list5 writes it; snprintf-style: answers the full
// length, writes at most `size` - 1 bytes and a NUL.
int twogen_list5_line(const Freq *freq, long double dwellmult, char *buf, size_t size);

#endif
