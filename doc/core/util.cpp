// Number parsing, rounding, string splitting and enumeration helpers.
#include "util.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "xmalloc.h"

// Preset values always use a decimal point, whatever locale the host program has switched to.
locale_t util_c_locale(void)
{
    // Created on the first call and kept for the life of the program; a function-local static is
    // initialised only once, even under concurrent first calls, and stays null if newlocale fails.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Reads a leading base-10 integer; INTMAX_MIN stands for a null input or no digits, and *end is
// left where reading stopped, at the start when nothing was read.
intmax_t util_getint(const char *str, const char **end)
{
    if (!str) {
        if (end)
            *end = str;
        return INTMAX_MIN;
    }
    char *stop = nullptr;
    // errno is saved and restored so that a range error here does not reach the caller's errno
    // checks.
    int saved = errno;
    // strtoimax saturates at the 64-bit limits on overflow, which is the wanted reading.
    intmax_t value = strtoimax(str, &stop, 10);
    errno = saved;
    if (end)
        *end = stop;
    return stop == str ? INTMAX_MIN : value;
}

long double util_getld(const char *str)
{
    // NAN when nothing could be read; without a C locale, the current locale's strtold decides
    // which decimal separator is read.
    if (!str)
        return NAN;
    char *stop = nullptr;
    int saved = errno;
    locale_t loc = util_c_locale();
    long double value = loc ? strtold_l(str, &stop, loc) : strtold(str, &stop);
    errno = saved;
    return stop == str ? static_cast<long double>(NAN) : value;
}

long double util_round(long double val)
{
    // From 2^63 up a long double has no fractional digits left, and scaling could overflow.
    if (!std::isfinite(val) || fabsl(val) >= 9223372036854775808.0L)
        return val;
    // Rounds to ten decimal places; for example 0.30000000000000004 scales to 3000000000.0000004,
    // rounds to 3000000000 and divides back to 0.3.
    return roundl(val * 1e10L) / 1e10L;
}

vector *split(const char *str, char ch)
{
    if (!str)
        return nullptr;
    vector *pieces = vector_string_init(0);
    if (!pieces)
        return nullptr;
    // Each piece runs from start to the next ch or to the end, and start then steps past the
    // separator; "a,,b" on ',' gives "a", "", "b", a trailing ',' adds a last empty piece, and
    // splitting on NUL gives the whole text as one piece.
    for (const char *start = str;; start++) {
        const char *sep = strchr(start, ch);
        if (ch == '\0' || !sep)
            sep = start + strlen(start);
        // The string vector appends its own duplicate, so the temporary is freed whether or not
        // the append worked.
        char *piece = xstrndup(start, sep - start);
        int appended = piece ? vector_append_element(pieces, piece) : -1;
        xfree(piece);
        if (appended < 0) {
            vector_free(pieces);
            return nullptr;
        }
        if (*sep == '\0')
            return pieces;
        start = sep;
    }
}

char *join(const vector *list, const char *sep)
{
    int count = list ? vector_length(list) : 0;
    if (count < 0)
        return nullptr;
    size_t seplen = sep ? strlen(sep) : 0;
    // Starts at 1 for the terminating NUL; separators are counted only between elements, so three
    // items joined with ", " need 4 extra bytes, and null elements count as empty text.
    size_t total = 1;
    for (int i = 0; i < count; i++) {
        const char *s = static_cast<const char *>(vector_elementat(list, i));
        total += (s ? strlen(s) : 0) + (i > 0 ? seplen : 0);
    }
    char *result = static_cast<char *>(xmalloc(total));
    if (!result)
        return nullptr;
    char *p = result;
    for (int i = 0; i < count; i++) {
        if (i > 0 && seplen) {
            memcpy(p, sep, seplen);
            p += seplen;
        }
        const char *s = static_cast<const char *>(vector_elementat(list, i));
        size_t len = s ? strlen(s) : 0;
        if (len)
            memcpy(p, s, len);
        p += len;
    }
    *p = '\0';
    return result;
}

// Strips one trailing newline and then a carriage return before it, so both "x\n" and "x\r\n"
// become "x".
char *chomp(char *s)
{
    if (!s)
        return s;
    size_t len = strlen(s);
    if (len > 0 && s[len - 1] == '\n')
        s[len - 1] = '\0';
    if (len >= 2 && s[len - 2] == '\r')
        s[len - 2] = '\0';
    return s;
}

int appendvector(vector *to, const vector *from)
{
    // Stops at the first failed append, leaving the elements already added in place.
    int count = from ? vector_length(from) : 0;
    for (int i = 0; i < count; i++)
        if (vector_append_element(to, vector_elementat(from, i)) < 0)
            return -1;
    return 0;
}

int enumeratevector(const vector *list, enumproc func, void *context)
{
    // Returns 1 as soon as the callback returns nonzero; 0 means every element was visited.
    int count = list ? vector_length(list) : 0;
    for (int i = 0; i < count; i++)
        if (func(context, vector_elementat(list, i), i))
            return 1;
    return 0;
}

int enumeratevectors(const vector *list1, const vector *list2, enumproc2 func, void *context)
{
    // Walks both lists in step, then the longer list's tail with null for the missing side;
    // lengths 3 and 1 give index 0 as a pair, then indexes 1 and 2 with a null first argument.
    int n1 = list1 ? vector_length(list1) : 0;
    int n2 = list2 ? vector_length(list2) : 0;
    int i = 0;
    for (; i < n1 && i < n2; i++)
        if (func(context, vector_elementat(list1, i), vector_elementat(list2, i), i))
            return 1;
    for (; i < n1; i++)
        if (func(context, vector_elementat(list1, i), nullptr, i))
            return 1;
    for (; i < n2; i++)
        if (func(context, nullptr, vector_elementat(list2, i), i))
            return 1;
    return 0;
}

int vectorfree(vector *list, enumproc func, void *context)
{
    // The vector is freed even when the callback stopped early; the callback's stop result is
    // returned.
    int result = func ? enumeratevector(list, func, context) : 0;
    vector_free(list);
    return result;
}

void maptablefree(maptable *table, maptable_enumproc proc, void *context)
{
    if (table && proc)
        maptable_enumerate(table, proc, context);
    maptable_free(table);
}
