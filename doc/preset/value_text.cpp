// Value texts with uniform line ends, frequency list lines and the parsed entries of one key.
#include "value_text.h"

#include <algorithm>
#include <cstring>

#include "freq.h"

namespace {
// Appends bytes while at least one byte is left for the terminating NUL.
struct TextWriter {
    char *p;
    char *end;
    bool full = false;
    bool put(char c)
    {
        if (p >= end - 1) {
            full = true;
            return false;
        }
        *p++ = c;
        return true;
    }
};
} // namespace

static const char *line_at(Value *ptr, int i)
{
    if (i < 0 || i >= value_length(ptr))
        return nullptr;
    return (const char *)vector_elementat(ptr->list, i);
}

char *value_appendstringat_check(Value *ptr, int i, char *buf, char *endbuf, int check)
{
    if (!buf || buf >= endbuf)
        return buf;
    *buf = '\0';
    const char *line = line_at(ptr, i);
    const char *eq = line ? strchr(line, '=') : nullptr;
    if (!eq)
        return buf;
    TextWriter w{buf, endbuf};
    for (const char *s = eq + 1; *s && *s != '"'; s++) {
        if (*s == '\n' && !(w.p > buf && w.p[-1] == '\r') && !w.put('\r'))
            break;
        if (!w.put(*s))
            break;
        if (*s == '\r' && s[1] != '\n' && !w.put('\n'))
            break;
    }
    // An empty text stays empty: gathered notes get no blank line for an empty description.
    if (check && !w.full && w.p > buf && w.p[-1] != '\n' && endbuf - w.p >= 3) {
        *w.p++ = '\r';
        *w.p++ = '\n';
    }
    *w.p = '\0';
    return w.p;
}

char *value_appendstringat(Value *ptr, int i, char *buf, char *endbuf)
{
    return value_appendstringat_check(ptr, i, buf, endbuf, 0);
}

char *value_appendstring_check(Value *ptr, char *buf, char *endbuf, int check)
{
    for (int i = 0; i < value_length(ptr); i++)
        buf = value_appendstringat_check(ptr, i, buf, endbuf, check);
    return buf;
}

char *value_appendstring(Value *ptr, char *buf, char *endbuf) { return value_appendstring_check(ptr, buf, endbuf, 0); }

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

char *rmdwell(const char *src, char *dst)
{
    char *d = dst;
    const char *s = src;
    for (const char *m; (m = strstr(s, "=180"));) {
        // A longer dwell ("=1800") must stay whole. So must "=180.5": without its "=180" the
        // fraction would join the frequency.
        if (is_digit(m[4]) || m[4] == '.')
            break;
        memcpy(d, s, (size_t)(m - s));
        d += m - s;
        s = m + 4;
    }
    strcpy(d, s);
    return dst;
}

static int write_bytes(Value *ptr, FILE *out, const char *text, size_t len)
{
    if (len && fwrite(text, 1, len, out) != len)
        return out_err(ptr->preset->err, "Write error", 1);
    return 1;
}

int value_printvalue(Value *ptr, FILE *out)
{
    // Sized for the longest line, so no text is cut: every byte may gain a CR.
    size_t longest = 0;
    for (int i = 0; i < value_length(ptr); i++)
        longest = std::max(longest, strlen(line_at(ptr, i)));
    ValueScratch text(2 * longest + 3);
    if (!text.data)
        return out_err(ptr->preset->err, "Out of memory", 0);
    char *endbuf = text.data + 2 * longest + 3;
    for (int i = 0; i < value_length(ptr); i++) {
        char *end = value_appendstringat(ptr, i, text.data, endbuf);
        if (!write_bytes(ptr, out, text.data, (size_t)(end - text.data)))
            return 0;
    }
    return 1;
}

// The value text of line i without default dwells, in `plain`; `text` is scratch. Both hold
// VALUE_TEXTBUF bytes.
static void plain_text_at(Value *ptr, int i, char *text, char *plain)
{
    value_appendstringat(ptr, i, text, text + VALUE_TEXTBUF);
    rmdwell(text, plain);
}

int value_printfreqlist(Value *ptr, int repeat, FILE *out)
{
    ValueScratch text(VALUE_TEXTBUF), plain(VALUE_TEXTBUF);
    if (!text.data || !plain.data)
        return out_err(ptr->preset->err, "Out of memory", 0);
    // A program plays at least once; fewer copies would leave empty pieces between the commas.
    if (repeat < 1)
        repeat = 1;
    for (int i = 0; i < value_length(ptr); i++) {
        plain_text_at(ptr, i, text.data, plain.data);
        size_t len = strlen(plain.data);
        for (int r = 0; r < repeat; r++)
            if (((i > 0 || r > 0) && !write_bytes(ptr, out, ",", 1)) || !write_bytes(ptr, out, plain.data, len))
                return 0;
    }
    return write_bytes(ptr, out, "\r\n", 2);
}

// Parses the comma-separated pieces of one line (cut in place), skipping a last empty piece.
static int parse_line(Value *ptr, char *text, vector *freqs)
{
    Out *err = ptr->preset->err;
    bool first = true;
    for (char *piece = text;;) {
        char *comma = strchr(piece, ',');
        if (comma)
            *comma = '\0';
        else if (!*piece)
            return 1;
        Freq *freq = objman_freqforstr(ptr->preset->objman, piece);
        if (!freq)
            return 0; // the entry parser has written the one message
        if (first)
            freq_setfirst(freq);
        first = false;
        if ((freqs && vector_append_element(freqs, freq) < 0) || vector_append_element(ptr->freqlist, freq) < 0)
            return out_err(err, "Out of memory", 0);
        if (!comma)
            return 1;
        piece = comma + 1;
    }
}

// Appends the block of entries from `from` to the end of `freqs` again, `times` more times.
static int repeat_block(Value *ptr, vector *freqs, int from, int times)
{
    int to = vector_length(freqs);
    for (int r = 0; r < times; r++)
        for (int j = from; j < to; j++)
            if (vector_append_element(freqs, vector_elementat(freqs, j)) < 0)
                return out_err(ptr->preset->err, "Out of memory", 0);
    return 1;
}

int value_getfreqs(Value *ptr, int repeat, vector *freqs)
{
    if (ptr->freqlist) {
        fputs("Internal inconsistency: value_getfreqs\r\n", stderr);
        return 0;
    }
    Out *err = ptr->preset->err;
    ValueScratch text(VALUE_TEXTBUF), plain(VALUE_TEXTBUF);
    if (!text.data || !plain.data)
        return out_err(err, "Out of memory", 0);
    if (!(ptr->freqlist = vector_pointer_init(0)))
        return out_err(err, "Out of memory", 0);
    for (int i = 0; i < value_length(ptr); i++) {
        plain_text_at(ptr, i, text.data, plain.data);
        int from = freqs ? vector_length(freqs) : 0;
        if (!parse_line(ptr, plain.data, freqs))
            return 0;
        if (freqs && repeat > 1 && !repeat_block(ptr, freqs, from, repeat - 1))
            return 0;
    }
    return 1;
}

vector *value_getfreqlist(Value *ptr)
{
    if (ptr->freqlist)
        return ptr->freqlist;
    return value_getfreqs(ptr, 1, nullptr) ? ptr->freqlist : nullptr;
}

// Parsed entries describe the lines they came from; once the lines change they are parsed again.
static void forget_entries(Value *ptr)
{
    if (ptr->freqlist) {
        vector_free(ptr->freqlist);
        ptr->freqlist = nullptr;
    }
}

int value_empty(Value *ptr)
{
    forget_entries(ptr);
    return vector_setlength(ptr->list, 0) < 0 ? 0 : 1;
}

int value_appendvalues(Value *ptr, vector *list)
{
    for (int i = 0; i < value_length(ptr); i++)
        if (vector_append_element(list, line_at(ptr, i)) < 0)
            return out_err(ptr->preset->err, "Out of memory", 0);
    return 1;
}

int value_appendlist(Value *ptr, vector *list)
{
    forget_entries(ptr);
    for (int i = 0; i < vector_length(list); i++)
        if (!value_append(ptr, (const char *)vector_elementat(list, i)))
            return out_err(ptr->preset->err, "Out of memory", 0);
    return 1;
}

int value_append_to_preset(Value *ptr, Preset *preset)
{
    // Counted first: adding to the Value's own preset lengthens this very list.
    int count = value_length(ptr);
    for (int i = 0; i < count; i++)
        if (!preset_add(preset, line_at(ptr, i)))
            return 0;
    return 1;
}
