// A growable NUL-terminated text buffer with formatted appending and line reading.
#ifndef DOC_OUT_H
#define DOC_OUT_H

#include <cstdarg>

#include "vector.h"

struct Out {
    vector *buf;
    int pos;
    int readpos;
};

Out *out_new(void);
void out_free(Out *outp);
char *out_string(Out *outp);
void out_reset(Out *outp);
int out_writestr(Out *outp, const char *buf);
int out_write(Out *outp, const void *buf, int len);
int out_printf(Out *outp, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int out_vprintf(Out *outp, const char *fmt, va_list ap) __attribute__((format(printf, 2, 0)));
int out_setbuflen(Out *outp, int buflen);
char *out_gets(char *str, int size, Out *outp);
// out_gets answering the number of bytes copied (NUL bytes included), 0 at the end of the text.
int out_getline(Out *outp, char *str, int size);

// Error-text helpers; both answer 0 so that a failing caller can pass the answer on.
int out_err(Out *out, const char *err, int printerrno);
int out_errf(Out *outp, int printerrno, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// The one report of exhausted memory, "Out of memory"; answers 0 like out_err.
int out_oom(Out *outp);

#endif
