// Reader and writer callbacks over a file or an Out; the record never owns its context.
#include "io.h"

#include "xmalloc.h"

namespace {

int file_vprintf(void *context, const char *fmt, va_list ap)
{
    return vfprintf(static_cast<FILE *>(context), fmt, ap);
}

int file_puts(void *context, const char *str)
{
    // The library is single-threaded: records need no stream lock each.
    return fputs_unlocked(str, static_cast<FILE *>(context)) < 0 ? -1 : 0;
}

char *file_gets(char *buf, int size, void *context)
{
    return fgets(buf, size, static_cast<FILE *>(context));
}

int buffer_vprintf(void *context, const char *fmt, va_list ap)
{
    return out_vprintf(static_cast<Out *>(context), fmt, ap);
}

// Whole records go in uncut, unlike formatted output.
int buffer_puts(void *context, const char *str)
{
    return out_writestr(static_cast<Out *>(context), str) < 0 ? -1 : 0;
}

char *buffer_gets(char *buf, int size, void *context)
{
    return out_gets(buf, size, static_cast<Out *>(context));
}

IO *io_make(int (*vprintf)(void *, const char *, va_list), int (*puts)(void *, const char *),
           char *(*gets)(char *, int, void *), void *context)
{
    IO *io = static_cast<IO *>(xmalloc(sizeof(IO)));
    if (io) {
        io->vprintf = vprintf;
        io->gets = gets;
        io->context = context;
        io->puts = puts;
    }
    return io;
}

} // namespace

IO *io_new_from_stdio(FILE *file)
{
    return io_make(file_vprintf, file_puts, file_gets, file);
}

IO *io_new_from_out(Out *out)
{
    return io_make(buffer_vprintf, buffer_puts, buffer_gets, out);
}

int io_printf(IO *io, const char *fmt, ...)
{
    if (!io)
        return -1;
    va_list ap;
    va_start(ap, fmt);
    int n = io->vprintf(io->context, fmt, ap);
    va_end(ap);
    return n;
}

int io_puts(IO *io, const char *str)
{
    if (!io || !str)
        return -1;
    if (io->puts)
        return io->puts(io->context, str);
    return io_printf(io, "%s", str) < 0 ? -1 : 0;
}

char *io_gets(char *str, int size, IO *io)
{
    if (!io)
        return nullptr;
    return io->gets(str, size, io->context);
}

void io_free(IO *io)
{
    xfree(io);
}
