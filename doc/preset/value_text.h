// Operations on the lines of one key: value texts with uniform line ends, frequency list lines,
// the parsed frequency entries of a key, and moving lines between Values, vectors and presets.
#ifndef DOC_VALUE_TEXT_H
#define DOC_VALUE_TEXT_H

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "preset.h"
#include "vector.h"
#include "xmalloc.h"

// Bytes of the scratch buffer that holds one value text while it is parsed, listed or merged.
#define VALUE_TEXTBUF 102400

// Bytes that hold the whole value text of any one line of the Value, with a CR LF and the NUL.
size_t value_textroom(const Value *ptr);

// Room for the whole value text of any line of a Value; short lines are held on the stack. `data`
// is null when memory ran out.
class LineScratch {
    char local[2048];
    char *heap = nullptr;

  public:
    const size_t size;
    char *data;
    explicit LineScratch(const Value *ptr) : size(value_textroom(ptr))
    {
        data = size <= sizeof local ? local : (heap = static_cast<char *>(xmalloc(size)));
    }
    ~LineScratch() { xfree(heap); }
    char *end() const { return data + size; }
    LineScratch(const LineScratch &) = delete;
    LineScratch &operator=(const LineScratch &) = delete;
};

// Writes the value text of line i (after its first "=", up to its first double quote) at `buf`,
// never past `endbuf` - 1, with every lone LF or lone CR made CR LF, and NUL-terminates it. With
// `check`, a non-empty text that does not end in LF gets CR LF when three bytes are left. A full
// buffer cuts the text. Answers the terminating NUL, so calls can be chained; a line without "=",
// or an index outside the Value, writes an empty text.
char *value_appendstringat(Value *ptr, int i, char *buf, char *endbuf);
char *value_appendstringat_check(Value *ptr, int i, char *buf, char *endbuf, int check);
// The value texts of all lines, one after the other.
char *value_appendstring(Value *ptr, char *buf, char *endbuf);
char *value_appendstring_check(Value *ptr, char *buf, char *endbuf, int check);

// Copies `src` to `dst` (which holds at least strlen(src) + 1 bytes, and may be `src` itself)
// without the default dwells "=180" of its entries; answers `dst`.
char *rmdwell(const char *src, char *dst);

// Both answer 1, or 0 with "Out of memory" or "Write error" in the preset's error buffer.
// The value texts of all lines, with nothing between them.
int value_printvalue(Value *ptr, FILE *out);
// Every line's entries without default dwells, each line `repeat` times, all comma-separated, CR
// LF. A line longer than a record can hold is refused before anything is written
// (value_freqlist_fits).
int value_printfreqlist(Value *ptr, int repeat, FILE *out);
// The same without the length check, for a Value value_freqlist_fits has passed with `repeat`.
int value_writefreqlist(Value *ptr, int repeat, FILE *out);
// 1 when that line fits a record; else 0 after "Frequency list of <file> is longer than the record
// limit of 2097151 bytes".
int value_freqlist_fits(Value *ptr, int repeat);

// Parses the entries of all lines once into `freqlist`, and appends them to `freqs` when given,
// each line's block `repeat` times. A second parse of the same Value is an internal error. When a
// piece cannot be parsed the call fails and `freqlist` keeps the entries parsed before it.
int value_getfreqs(Value *ptr, int repeat, vector *freqs);
// The parsed entries, parsing them on the first request; null when that parse fails.
vector *value_getfreqlist(Value *ptr);
// The sum of the entries' dwells and their number, as the entries of value_getfreqlist give them,
// without keeping the entries when none are kept yet (a run time needs the sum only). A failed
// parse leaves what value_getfreqlist leaves; 1, or 0 with the reason in the error buffer.
int value_sumdwells(Value *ptr, long double *sum, int *count);

// Removes all lines; the Value stays in its table and its parsed entries are forgotten.
int value_empty(Value *ptr);
// Appends the Value's lines to `list`.
int value_appendvalues(Value *ptr, vector *list);
// Appends the lines in `list` to the Value.
int value_appendlist(Value *ptr, vector *list);
// Adds every line of the Value to `preset` (preset_add).
int value_append_to_preset(Value *ptr, Preset *preset);

#endif
