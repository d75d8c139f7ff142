// Canonical printing of an entry, and its expansion into 180-second copies.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "freq.h"

namespace {

// Appends into a fixed buffer, cutting what does not fit and keeping the text NUL-terminated.
struct Writer {
    char *pos;
    char *end;

    Writer(char *buf, char *endbuf) : pos(buf), end(endbuf)
    {
        if (pos < end)
            *pos = '\0';
    }

    bool full() const { return end - pos <= 1; }

    void printf(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (pos >= end)
            return;
        size_t room = static_cast<size_t>(end - pos);
        va_list ap;
        va_start(ap, fmt);
        int n = vsnprintf(pos, room, fmt, ap);
        va_end(ap);
        if (n < 0) {
            *pos = '\0';
            return;
        }
        pos += static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
    }
};

bool is_set(int64_t value) { return value != FREQ_UNSET; }

// Answers the end of the printed text.
char *print_entry(const Freq *freq, char *buf, char *endbuf, int force_dwell, long double dwellmult)
{
    Writer w(buf, endbuf);
    w.printf("%s", freq->first);
    if (freq->last)
        w.printf("-%s", freq->last);
    if (force_dwell || freq->dwell != FREQ_DEFAULT_DWELL || dwellmult != 0)
        w.printf("=%jd", static_cast<intmax_t>(checkdwell(freq->dwell, dwellmult)));
    if (is_set(freq->wave))
        w.printf(" W%jd", static_cast<intmax_t>(freq->wave));
    if (is_set(freq->gate))
        w.printf(" G%jd", static_cast<intmax_t>(freq->gate));
    if (freq->phase)
        w.printf(" P%s", freq->phase);
    if (freq->amplitude)
        w.printf(" A%s", freq->amplitude);
    if (is_set(freq->duty))
        w.printf(" D%jd", static_cast<intmax_t>(freq->duty));
    if (freq->offset) {
        if (freq->offset[0] == '-')
            w.printf(" o%s", freq->offset + 1);
        else
            w.printf(" O%s", freq->offset);
    }
    if (freq->factor)
        w.printf(" F%s", freq->factor);
    if (freq->constant)
        w.printf(" C%s", freq->constant);
    return w.pos;
}

} // namespace

void freq_append(const Freq *freq, char *buf, char *endbuf, int force_dwell)
{
    freq_append_mult(freq, buf, endbuf, force_dwell, 0);
}

void freq_append_mult(const Freq *freq, char *buf, char *endbuf, int force_dwell,
                      long double dwellmult)
{
    print_entry(freq, buf, endbuf, force_dwell, dwellmult);
}

int freq_appendnodwell(Freq *freq, char *buf, char *endbuf, char *newkey)
{
    int64_t count = 1;
    if (freq->dwell != FREQ_DEFAULT_DWELL)
        count = make_mutiple_180(freq->dwell) / FREQ_DEFAULT_DWELL;
    // A dwell of zero or below cannot play; refusing it keeps the entry from vanishing silently.
    if (count < 1) {
        if (freq->err)
            out_printf(freq->err, "weird stuff");
        return 0;
    }
    freq->dwell = FREQ_DEFAULT_DWELL;

    char *end = print_entry(freq, buf, endbuf, 0, 0);
    if (newkey) {
        size_t len = static_cast<size_t>(end - buf);
        if (len > FREQ_BUFSIZE - 1)
            len = FREQ_BUFSIZE - 1;
        memcpy(newkey, buf, len);
        newkey[len] = '\0';
    }
    Writer w(end, endbuf);
    // Stop once the buffer is full: a huge dwell would otherwise spin over copies that are cut.
    for (int64_t i = 1; i < count && !w.full(); ++i)
        w.printf(",%s", freq->first);
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}
