// Growable text buffer. The capacity is the byte vector's length and doubles on demand; a write
// that cannot grow the buffer leaves the text as it was.
#include "out.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "util.h"
#include "xmalloc.h"

namespace {

constexpr int FORMAT_BUFFER = 102400;
constexpr int ERROR_BUFFER = 8192;

// Makes room for `need` bytes in all; false when the buffer cannot grow that far.
bool reserve(Out *outp, long long need)
{
    long long cap = outp->buf->length;
    if (need <= cap)
        return true;
    if (cap < 1)
        cap = 1;
    while (cap < need)
        cap *= 2;
    return cap <= INT_MAX && vector_setlength(outp->buf, static_cast<int>(cap)) >= 0;
}

} // namespace

Out *out_new(void)
{
    Out *outp = static_cast<Out *>(xcalloc(1, sizeof(Out)));
    if (!outp)
        return nullptr;
    outp->buf = vector_init(1, 2);
    if (!outp->buf) {
        xfree(outp);
        return nullptr;
    }
    return outp;
}

void out_free(Out *outp)
{
    if (!outp)
        return;
    vector_free(outp->buf);
    xfree(outp);
}

char *out_string(Out *outp) { return static_cast<char *>(vector_getdata(outp->buf)); }

void out_reset(Out *outp)
{
    outp->pos = 0;
    out_string(outp)[0] = '\0';
}

int out_writestr(Out *outp, const char *buf)
{
    if (!outp || !buf)
        return -1;
    size_t len = strlen(buf);
    if (len > INT_MAX || !reserve(outp, outp->pos + static_cast<long long>(len) + 1))
        return -1;
    memcpy(out_string(outp) + outp->pos, buf, len + 1);
    outp->pos += static_cast<int>(len);
    return static_cast<int>(len);
}

int out_write(Out *outp, const void *buf, int len)
{
    if (!outp || len < 0 || (len > 0 && !buf))
        return -1;
    if (!reserve(outp, outp->pos + static_cast<long long>(len) + 1))
        return -1;
    if (len > 0)
        memcpy(out_string(outp) + outp->pos, buf, len);
    outp->pos += len;
    return len;
}

int out_printf(Out *outp, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = out_vprintf(outp, fmt, ap);
    va_end(ap);
    return n;
}

int out_vprintf(Out *outp, const char *fmt, va_list ap)
{
    if (!outp)
        return -1;
    // Most output is short: format on the stack, and only a longer result takes a heap buffer.
    char small[1024];
    locale_t loc = util_c_locale();
    locale_t previous = loc ? uselocale(loc) : static_cast<locale_t>(0);
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(small, sizeof small, fmt, ap);
    char *text = small;
    if (n >= static_cast<int>(sizeof small)) {
        // Longer output is cut at FORMAT_BUFFER - 1 characters; the answer is still the full
        // length.
        size_t size = n < FORMAT_BUFFER ? static_cast<size_t>(n) + 1 : FORMAT_BUFFER;
        text = static_cast<char *>(xmalloc(size));
        if (text)
            vsnprintf(text, size, fmt, again);
    }
    va_end(again);
    if (loc)
        uselocale(previous);
    if (!text || n < 0 || out_writestr(outp, text) < 0)
        n = -1;
    if (text != small)
        xfree(text);
    return n;
}

int out_setbuflen(Out *outp, int buflen)
{
    // The text and its NUL must still fit.
    if (buflen < 2 || buflen <= outp->pos)
        return 0;
    return vector_setlength(outp->buf, buflen) >= 0 ? 1 : 0;
}

// Reads like fgets: one line with its line feed, in pieces of at most size - 1 bytes.
char *out_gets(char *str, int size, Out *outp)
{
    if (!outp || !str || size < 1 || outp->readpos >= outp->pos)
        return nullptr;
    out_getline(outp, str, size);
    return str;
}

int out_getline(Out *outp, char *str, int size)
{
    if (!outp || !str || size < 1 || outp->readpos >= outp->pos)
        return 0;
    const char *start = out_string(outp) + outp->readpos;
    int available = outp->pos - outp->readpos;
    const void *lf = memchr(start, '\n', available);
    int line = lf ? static_cast<int>(static_cast<const char *>(lf) - start) + 1 : available;
    int n = line < size - 1 ? line : size - 1;
    memcpy(str, start, n);
    str[n] = '\0';
    outp->readpos += n;
    return n;
}

int out_err(Out *out, const char *err, int printerrno)
{
    if (!out)
        return 0;
    if (!err)
        err = "";
    if (printerrno)
        out_printf(out, "%s: %s", err, strerror(errno));
    else
        out_writestr(out, err);
    return 0;
}

int out_oom(Out *outp) { return out_err(outp, "Out of memory", 0); }

int out_errf(Out *outp, int printerrno, const char *fmt, ...)
{
    if (!outp)
        return 0;
    int saved = errno; // the system's text is for the caller's failure, not for the formatting
    char text[ERROR_BUFFER];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    errno = saved;
    return out_err(outp, text, printerrno);
}
