// Parsing of one frequency entry: a first value followed by lettered attributes.
#include <cstdarg>
#include <cstring>

#include "freq.h"
#include "util.h"
#include "xmalloc.h"

namespace {

// Longest stored value text; longer values are cut.
constexpr size_t MAX_VALUE = FREQ_BUFSIZE - 1;

enum class Kind {
    Integer, // util_getint, an ignored fraction allowed
    Plain,   // digits, optional point and digits
    Real,    // plain, light ("L650") or tilde ("~12M34.5") form
};

struct Attr {
    char letter;
    const char *name;
    Kind kind;
    const char *Freq::*text;
    int64_t Freq::*number;
    bool negate; // "o": the offset is stored with a "-" in front
};

// "O" and "o" are the only letters whose case matters; the others are matched case-insensitively.
constexpr Attr ATTRS[] = {
    {'-', "last", Kind::Real, &Freq::last, nullptr, false},
    {'=', "dwell", Kind::Integer, nullptr, &Freq::dwell, false},
    {'W', "wave", Kind::Integer, nullptr, &Freq::wave, false},
    {'G', "gate", Kind::Integer, nullptr, &Freq::gate, false},
    {'P', "phase", Kind::Plain, &Freq::phase, nullptr, false},
    {'F', "factor", Kind::Plain, &Freq::factor, nullptr, false},
    {'C', "constant", Kind::Real, &Freq::constant, nullptr, false},
    {'A', "amplitude", Kind::Plain, &Freq::amplitude, nullptr, false},
    {'D', "duty", Kind::Integer, nullptr, &Freq::duty, false},
    {'O', "offset", Kind::Plain, &Freq::offset, nullptr, false},
    {'o', "offset", Kind::Plain, &Freq::offset, nullptr, true},
};

constexpr Attr FIRST = {'\0', "first", Kind::Real, &Freq::first, nullptr, false};

struct Parse {
    const char *str; // the whole entry, for messages
    Uniq *uniq;
    Out *err;
};

// Our own tests so that 8-bit characters and the locale play no part.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char *skip_space(const char *p)
{
    while (is_space(*p))
        ++p;
    return p;
}

const char *skip_digits(const char *p)
{
    while (is_digit(*p))
        ++p;
    return p;
}

const Attr *find_attr(char c)
{
    for (const Attr &attr : ATTRS) {
        if (attr.letter == c)
            return &attr;
        bool folds = attr.letter >= 'A' && attr.letter <= 'Z' && attr.letter != 'O';
        if (folds && c == attr.letter - 'A' + 'a')
            return &attr;
    }
    return nullptr;
}

void report(Out *err, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

void report(Out *err, const char *fmt, ...)
{
    if (!err)
        return;
    va_list ap;
    va_start(ap, fmt);
    out_vprintf(err, fmt, ap);
    va_end(ap);
}

// Digits with an optional point and digits; answers `p` when nothing was taken.
const char *scan_plain(const char *p)
{
    const char *q = skip_digits(p);
    if (*q == '.')
        q = skip_digits(q + 1);
    return q;
}

bool is_light_prefix(char c) { return c == 'l' || c == 'L' || c == 'm' || c == 'M'; }

// A real value with its light and tilde forms; the prefix alone is not a value.
const char *scan_real(const char *p)
{
    const char *q = p;
    bool tilde = *q == '~';
    if (tilde)
        ++q;
    if (is_light_prefix(*q))
        ++q;
    const char *number = q;
    if (tilde) {
        q = skip_digits(q);
        if (q != number && (*q == 'M' || *q == 'B') && is_digit(q[1]))
            q = skip_digits(q + 1);
        if (*q == '.')
            q = skip_digits(q + 1);
    } else {
        q = scan_plain(q);
    }
    return q == number ? p : q;
}

// Reads a real value of `attr` into the record; answers the end of the value, or null after
// writing the message.
const char *read_text(const Parse &ps, const Attr &attr, const char *p, Freq *freq)
{
    p = skip_space(p);
    const char *end = attr.kind == Kind::Real ? scan_real(p) : scan_plain(p);
    if (end == p) {
        report(ps.err, "Invalid field \"%s\" \"%s\" in \"%s\"", attr.name, "", ps.str);
        return nullptr;
    }
    char text[1 + MAX_VALUE + 1];
    size_t pos = 0;
    if (attr.negate)
        text[pos++] = '-';
    size_t len = static_cast<size_t>(end - p);
    if (len > MAX_VALUE)
        len = MAX_VALUE;
    memcpy(text + pos, p, len);
    text[pos + len] = '\0';
    const char *stored = uniq_string(ps.uniq, text);
    if (!stored) {
        out_oom(ps.err);
        return nullptr;
    }
    freq->*attr.text = stored;
    return end;
}

// Reads an integer as util_getint does; a point with digits behind it is read and ignored.
const char *read_number(const Parse &ps, const Attr &attr, const char *p, Freq *freq)
{
    const char *digits = skip_space(p);
    if (*digits == '+' || *digits == '-')
        ++digits;
    if (!is_digit(*digits)) {
        report(ps.err, "Invalid %s in %s", attr.name, ps.str);
        return nullptr;
    }
    freq->*attr.number = util_getint(p, nullptr);
    const char *end = skip_digits(digits);
    if (*end == '.')
        end = skip_digits(end + 1);
    return end;
}

const char *read_value(const Parse &ps, const Attr &attr, const char *p, Freq *freq)
{
    if (attr.kind == Kind::Integer)
        return read_number(ps, attr, p, freq);
    return read_text(ps, attr, p, freq);
}

// Everything after the first value; 1 when the whole text was read.
int read_attributes(const Parse &ps, const char *p, Freq *freq)
{
    for (;;) {
        p = skip_space(p);
        if (*p == '\0')
            return 1;
        const Attr *attr = find_attr(*p);
        if (!attr) {
            report(ps.err, "invalid attribute '%c' in \"%s\"\n", *p, ps.str);
            return 0;
        }
        p = read_value(ps, *attr, p + 1, freq);
        if (!p)
            return 0;
    }
}

} // namespace

int freq_plain_dwell(const char *str, int64_t *dwell)
{
    // Only forms freq_new reads the same way: no spaces, signs, letters or lone points.
    auto number = [](const char *p) {
        const char *q = skip_digits(p);
        if (q == p)
            return p;
        if (*q == '.') {
            const char *r = skip_digits(q + 1);
            return r == q + 1 ? p : r;
        }
        return q;
    };
    const char *p = number(str);
    if (p == str)
        return 0;
    if (*p == '-') {
        const char *q = number(p + 1);
        if (q == p + 1)
            return 0;
        p = q;
    }
    int64_t value = FREQ_DEFAULT_DWELL;
    if (*p == '=') {
        const char *digits = ++p;
        p = skip_digits(digits);
        if (p == digits || p - digits > 18)
            return 0;
        value = 0;
        for (const char *d = digits; d < p; d++)
            value = value * 10 + (*d - '0');
    }
    if (*p != '\0')
        return 0;
    *dwell = value;
    return 1;
}

Freq *freq_new(const char *str, int64_t def_dwell, Uniq *uniq, Out *err)
{
    if (!str)
        str = "";
    Freq *freq = static_cast<Freq *>(xcalloc(1, sizeof(Freq)));
    if (!freq) {
        out_oom(err);
        return nullptr;
    }
    freq->dwell = def_dwell;
    freq->wave = FREQ_UNSET;
    freq->gate = FREQ_UNSET;
    freq->duty = FREQ_UNSET;
    freq->err = err;

    Parse ps = {str, uniq, err};
    const char *p = read_text(ps, FIRST, str, freq);
    if (!p || !read_attributes(ps, p, freq)) {
        freq_free(freq);
        return nullptr;
    }
    return freq;
}
