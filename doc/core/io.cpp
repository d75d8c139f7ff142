// Reader and writer callbacks over a file or an Out; the record never owns its context.
#include "io.h"

#include <climits>
#include <cstring>

#include "vector.h"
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

// Lines are read unlocked, as they are written: an IO owns its file, and taking the stream's lock
// for every line is a measurable share of reading a big chain.
char *file_gets(char *buf, int size, void *context)
{
    return fgets_unlocked(buf, size, static_cast<FILE *>(context));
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

int buffer_getline(IO *io, char *buf, int size)
{
    return out_getline(static_cast<Out *>(io->context), buf, size);
}

// A file reader counts what it has handed out, so that the length of a line that fgets cut short
// at a NUL byte can be found without reading byte by byte.
struct FileIO {
    IO io;
    long long start;    // the file position of the first read, -1 when the file cannot tell
    long long consumed; // bytes answered by file_getline since then
    bool started;
};

// fgets cannot show how much it read past a NUL byte; every line without one needs no more than
// strlen. Otherwise the line stopped at a line feed after the NUL, at the end of the buffer (the
// sentinel in its last byte is then gone) or at the end of the file (the position tells).
int file_getline(IO *io, char *buf, int size)
{
    FileIO *f = reinterpret_cast<FileIO *>(io);
    FILE *file = static_cast<FILE *>(io->context);
    if (size < 2)
        return 0;
    if (!f->started) {
        f->start = ftell(file);
        f->started = true;
    }
    buf[size - 1] = '\x01';
    if (!fgets_unlocked(buf, size, file))
        return 0;
    size_t n = strlen(buf);
    if (n == 0 || buf[n - 1] != '\n') {
        long end;
        const void *lf;
        if (buf[size - 1] == '\0')
            n = static_cast<size_t>(size) - 1;
        else if (!feof(file) && !ferror(file) &&
                 (lf = memchr(buf + n + 1, '\n', static_cast<size_t>(size) - n - 2)))
            n = static_cast<size_t>(static_cast<const char *>(lf) - buf) + 1;
        else if (f->start >= 0 &&
                 (end = ftell(file)) >= f->start + f->consumed + static_cast<long long>(n))
            n = static_cast<size_t>(end - f->start - f->consumed);
    }
    f->consumed += static_cast<long long>(n);
    return static_cast<int>(n);
}

void set_callbacks(IO *io, int (*vprintf)(void *, const char *, va_list),
                   int (*puts)(void *, const char *), char *(*gets)(char *, int, void *),
                   int (*getline)(IO *, char *, int), void *context)
{
    io->vprintf = vprintf;
    io->gets = gets;
    io->context = context;
    io->puts = puts;
    io->getline = getline;
}

} // namespace

IO *io_new_from_stdio(FILE *file)
{
    FileIO *f = static_cast<FileIO *>(xcalloc(1, sizeof(FileIO)));
    if (!f)
        return nullptr;
    set_callbacks(&f->io, file_vprintf, file_puts, file_gets, file_getline, file);
    return &f->io;
}

IO *io_new_from_out(Out *out)
{
    IO *io = static_cast<IO *>(xmalloc(sizeof(IO)));
    if (io)
        set_callbacks(io, buffer_vprintf, buffer_puts, buffer_gets, buffer_getline, out);
    return io;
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

int io_getline(IO *io, char *buf, int size)
{
    if (!io || !buf || size < 1)
        return 0;
    if (io->getline)
        return io->getline(io, buf, size);
    return io->gets(buf, size, io->context) ? static_cast<int>(strlen(buf)) : 0;
}

void io_free(IO *io) { xfree(io); }

LineReader::LineReader(FILE *file) : io_(io_new_from_stdio(file)), line_(out_new()) {}

LineReader::~LineReader()
{
    io_free(io_);
    out_free(line_);
}

long LineReader::next()
{
    out_reset(line_);
    for (;;) {
        int size = vector_length(line_->buf);
        int room = size - line_->pos;
        if (room < 2) {
            // Doubled as the line needs, so a long line costs no more than twice its length.
            if (size > INT_MAX / 2 || !out_setbuflen(line_, size < 4096 ? 4096 : 2 * size))
                return -1;
            continue;
        }
        char *at = out_string(line_) + line_->pos;
        int n = io_getline(io_, at, room);
        line_->pos += n;
        if (n == 0 || at[n - 1] == '\n' || n < room - 1)
            return line_->pos;
    }
}
