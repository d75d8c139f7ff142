// A reader and a writer callback with a context, so one parser or printer serves files and buffers.
//
// Ownership: an IO record never owns its context: io_free frees the record only, and the file or
// Out must outlive it. Reads go on from the context's own position.
#ifndef DOC_IO_H
#define DOC_IO_H

#include <cstdarg>
#include <cstdio>

#include "out.h"

struct IO {
    int (*vprintf)(void *context, const char *fmt, va_list ap); // like vfprintf
    char *(*gets)(char *buf, int size, void *context);          // like fgets
    void *context;                                              // the FILE or Out; not owned
    // Writes a whole string, never cut; negative on failure. May be null: then vprintf serves.
    int (*puts)(void *context, const char *str);
    // Reads like gets but answers the number of bytes read, NUL bytes included; 0 at the end.
    // Gets the record itself, which may carry state past the context. May be null: gets serves.
    int (*getline)(IO *io, char *buf, int size);
};

// Reads and writes `file`, which stays open; null on exhaustion.
IO *io_new_from_stdio(FILE *file);
// Appends to `out` and reads from its read position; null on exhaustion.
IO *io_new_from_out(Out *out);
// Formatted output through `vprintf` (an Out formats in the C locale, a file in the current one);
// the byte count, negative on failure or for a null `io`.
int io_printf(IO *io, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes the whole of `str`, never cut; 0, or -1 on failure.
int io_puts(IO *io, const char *str);
// Reads like fgets; null at the end of the input or for a null `io`.
char *io_gets(char *str, int size, IO *io);
// One line like io_gets, at most size - 1 bytes and a NUL; answers how many bytes were read, NUL
// bytes included (a text reader cannot tell them otherwise), 0 at the end of the input.
int io_getline(IO *io, char *buf, int size);
// Frees the record, never its context; null is allowed.
void io_free(IO *io);

// Whole lines of a file however long they are, each with its line feed, NUL bytes counted. The file
// stays the caller's; the line buffer is the reader's and is reused by every `next`.
class LineReader {
  public:
    explicit LineReader(FILE *file);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // False when memory ran out before the first line.
    bool ready() const { return io_ && line_; }
    // The length of the next line, 0 at the end of the file, -1 when memory runs out.
    long next();
    // The line `next` read, NUL-terminated; a NUL byte inside ends it early.
    char *text() const { return out_string(line_); }

  private:
    IO *io_;
    Out *line_;
};

#endif
