// A growable NUL-terminated text buffer with formatted appending and line reading.
//
// Invariants: the text is the first `pos` bytes of `buf` and a NUL always follows it; it may hold
// NUL bytes of its own (out_write), so `pos`, not strlen, is its length. The capacity is the byte
// vector's length and doubles as writes need. A write that fails answers -1 and leaves the text as
// it was. Reading (out_gets, out_getline) consumes from `readpos` and never changes the text.
//
// Ownership: the Out owns its bytes; out_string lends them until the next write or out_free.
#ifndef DOC_OUT_H
#define DOC_OUT_H

#include <cstdarg>

#include "vector.h"

struct Out {
    vector *buf; // record vector of bytes; its length is the capacity
    int pos;     // length of the text, where the next write goes
    int readpos; // where the next read starts
};

// An empty text; null on exhaustion.
Out *out_new(void);
// Frees the buffer and the record; null is allowed.
void out_free(Out *outp);
// The text, NUL-terminated; it moves when a write grows the buffer.
char *out_string(Out *outp);
// Empties the text and keeps the capacity; the read position is not moved.
void out_reset(Out *outp);
// Appends `buf`; answers its length, -1 for null arguments or exhaustion.
int out_writestr(Out *outp, const char *buf);
// Appends `len` bytes, NUL bytes included; answers `len`, -1 for bad arguments or exhaustion.
int out_write(Out *outp, const void *buf, int len);
// Appends the formatted text, formatted in the C locale whatever the process's, so numbers always
// use a point. Answers the full formatted length, -1 on failure; past 102399 bytes the text is cut.
int out_printf(Out *outp, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int out_vprintf(Out *outp, const char *fmt, va_list ap) __attribute__((format(printf, 2, 0)));
// Sets the capacity to `buflen` bytes, which must exceed the text's length (and be 2 or more);
// 1, or 0 when refused or out of memory.
int out_setbuflen(Out *outp, int buflen);
// Reads like fgets from the read position: one line with its line feed, at most size - 1 bytes and
// a NUL; null at the end of the text.
char *out_gets(char *str, int size, Out *outp);
// out_gets answering the number of bytes copied (NUL bytes included), 0 at the end of the text.
int out_getline(Out *outp, char *str, int size);

// Error-text helpers; both append (messages accumulate, with no separator added), allow a null
// Out and answer 0 so that a failing caller can pass the answer on. With `printerrno` the text is
// followed by ": " and strerror(errno).
int out_err(Out *out, const char *err, int printerrno);
// out_err of the formatted text, cut at 8191 bytes; errno is read as it was at the call.
int out_errf(Out *outp, int printerrno, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// The one report of exhausted memory, "Out of memory"; answers 0 like out_err.
int out_oom(Out *outp);

#endif
