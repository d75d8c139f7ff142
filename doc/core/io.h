// A reader and a writer callback with a context, so one parser or printer serves files and buffers.
#ifndef DOC_IO_H
#define DOC_IO_H

#include <cstdarg>
#include <cstdio>

#include "out.h"

struct IO {
    int (*vprintf)(void *context, const char *fmt, va_list ap);
    char *(*gets)(char *buf, int size, void *context);
    void *context;
    // Writes a whole string, never cut; negative on failure. May be null: then vprintf serves.
    int (*puts)(void *context, const char *str);
};

IO *io_new_from_stdio(FILE *file);
IO *io_new_from_out(Out *out);
int io_printf(IO *io, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int io_puts(IO *io, const char *str);
char *io_gets(char *str, int size, IO *io);
void io_free(IO *io);

#endif
