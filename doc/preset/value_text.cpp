// Value texts with uniform line ends, frequency list lines and the parsed entries of one key.
#include "value_text.h"

#include <algorithm>
#include <cstring>

#include "freq.h"
#include "scope.h"

namespace {

const char *line_at(const Value *ptr, int i) { return value_line(ptr, i); }

} // namespace

char *value_appendstringat_check(Value *ptr, int i, char *buf, char *endbuf, int check)
{
    if (!buf || buf >= endbuf)
        return buf;
    *buf = '\0';
    const char *line = line_at(ptr, i);
    const char *eq = line ? strchr(line, '=') : nullptr;
    if (!eq)
        return buf;
    char *p = buf;
    char *last = endbuf - 1; // kept for the terminating NUL
    bool full = false;
    auto put = [&](char c) {
        if (p >= last)
            return !(full = true);
        *p++ = c;
        return true;
    };
    for (const char *s = eq + 1;; s++) {
        // Runs without line ends are copied whole; only CR and LF need a look.
        size_t run = strcspn(s, "\"\r\n");
        size_t room = static_cast<size_t>(last - p);
        if (run > room) {
            memcpy(p, s, room);
            p += room;
            full = true;
            break;
        }
        memcpy(p, s, run);
        p += run;
        s += run;
        if (*s != '\r' && *s != '\n')
            break;
        if (*s == '\n' && !(p > buf && p[-1] == '\r') && !put('\r'))
            break;
        if (!put(*s))
            break;
        if (*s == '\r' && s[1] != '\n' && !put('\n'))
            break;
    }
    // An empty text stays empty: gathered notes get no blank line for an empty description.
    if (check && !full && p > buf && p[-1] != '\n' && endbuf - p >= 3) {
        *p++ = '\r';
        *p++ = '\n';
    }
    *p = '\0';
    return p;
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

char *value_appendstring(Value *ptr, char *buf, char *endbuf)
{
    return value_appendstring_check(ptr, buf, endbuf, 0);
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

char *rmdwell(const char *src, char *dst)
{
    char *d = dst;
    const char *s = src;
    for (const char *m; (m = strstr(s, "=180"));) {
        // A longer dwell ("=1800") must stay whole. So must "=180.5": without its "=180" the
        // fraction would join the frequency.
        if (is_digit(m[4]) || m[4] == '.')
            break;
        memmove(d, s, static_cast<size_t>(m - s));
        d += m - s;
        s = m + 4;
    }
    memmove(d, s, strlen(s) + 1);
    return dst;
}

namespace {

int write_bytes(Value *ptr, FILE *out, const char *text, size_t len)
{
    if (len && fwrite(text, 1, len, out) != len)
        return out_err(ptr->preset->err, "Write error", 1);
    return 1;
}

} // namespace

int value_printvalue(Value *ptr, FILE *out)
{
    // Sized for the longest line, so no text is cut.
    size_t room = value_textroom(ptr);
    Held<char, xfree> text(static_cast<char *>(xmalloc(room)));
    if (!text)
        return out_oom(ptr->preset->err);
    char *endbuf = text.get() + room;
    for (int i = 0; i < value_length(ptr); i++) {
        char *end = value_appendstringat(ptr, i, text.get(), endbuf);
        if (!write_bytes(ptr, out, text.get(), static_cast<size_t>(end - text.get())))
            return 0;
    }
    return 1;
}

size_t value_textroom(const Value *ptr)
{
    size_t longest = 0;
    for (int i = 0; i < value_length(ptr); i++)
        longest = std::max(longest, strlen(line_at(ptr, i)));
    // Every byte may gain a CR; then a CR LF and the NUL.
    return 2 * longest + 3;
}

namespace {

// The value text of line i without default dwells, in `text`.
char *plain_text_at(Value *ptr, int i, LineScratch &text)
{
    value_appendstringat(ptr, i, text.data, text.data + text.size);
    return rmdwell(text.data, text.data);
}

// Checks the length of the line value_printfreqlist writes: its text must fit a record, as it is
// the value of one ("Loaded_Frequencies"). `repeat` is at least 1.
int freqlist_fits(Value *ptr, int repeat)
{
    // Most lists are far below the limit, as their lines show without being copied (a byte of
    // the value text may gain a CR); only a longer one is measured.
    unsigned long long bound = 0, total;
    for (int i = 0; i < value_length(ptr); i++)
        bound += 2 * strlen(line_at(ptr, i)) + 1;
    if (!__builtin_mul_overflow(bound, static_cast<unsigned long long>(repeat), &total) &&
        total <= PRESET_RECORD_MAX)
        return 1;
    LineScratch text(ptr);
    if (!text.data)
        return out_oom(ptr->preset->err);
    total = 0;
    for (int i = 0; i < value_length(ptr) && total <= PRESET_RECORD_MAX; i++) {
        unsigned long long copies;
        if (__builtin_mul_overflow(strlen(plain_text_at(ptr, i, text)) + 1,
                                   static_cast<unsigned long long>(repeat), &copies))
            copies = ~0ULL / 2;
        total += copies;
    }
    // No comma before the first copy.
    const char *name = ptr->preset->filename;
    return preset_record_fits(ptr->preset->err, total ? total - 1 : 0, "Frequency list of %s",
                              name ? name : "");
}

} // namespace

int value_freqlist_fits(Value *ptr, int repeat)
{
    return freqlist_fits(ptr, repeat < 1 ? 1 : repeat);
}

int value_writefreqlist(Value *ptr, int repeat, FILE *out)
{
    LineScratch text(ptr);
    if (!text.data)
        return out_oom(ptr->preset->err);
    // A program plays at least once; fewer copies would leave empty pieces between the commas.
    if (repeat < 1)
        repeat = 1;
    for (int i = 0; i < value_length(ptr); i++) {
        const char *plain = plain_text_at(ptr, i, text);
        size_t len = strlen(plain);
        for (int r = 0; r < repeat; r++)
            if (((i > 0 || r > 0) && !write_bytes(ptr, out, ",", 1)) ||
                !write_bytes(ptr, out, plain, len))
                return 0;
    }
    return write_bytes(ptr, out, "\r\n", 2);
}

int value_printfreqlist(Value *ptr, int repeat, FILE *out)
{
    return value_freqlist_fits(ptr, repeat) && value_writefreqlist(ptr, repeat, out);
}

namespace {

// Parses the comma-separated pieces of one line (cut in place), skipping a last empty piece.
int parse_line(Value *ptr, char *text, vector *freqs)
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
        if ((freqs && vector_append_pointer(freqs, freq) < 0) ||
            vector_append_pointer(ptr->freqlist, freq) < 0)
            return out_oom(err);
        if (!comma)
            return 1;
        piece = comma + 1;
    }
}

// Appends the block of entries from `from` to the end of `freqs` again, `times` more times.
int repeat_block(Value *ptr, vector *freqs, int from, int times)
{
    int to = vector_length(freqs);
    for (int r = 0; r < times; r++)
        for (int j = from; j < to; j++)
            if (vector_append_element(freqs, vector_elementat(freqs, j)) < 0)
                return out_oom(ptr->preset->err);
    return 1;
}

void forget_entries(Value *ptr);

} // namespace

int value_getfreqs(Value *ptr, int repeat, vector *freqs)
{
    if (ptr->freqlist) {
        fputs("Internal inconsistency: value_getfreqs\r\n", stderr);
        return 0;
    }
    Out *err = ptr->preset->err;
    LineScratch text(ptr);
    if (!text.data)
        return out_oom(err);
    // Room for every piece up front, so the list is not grown entry by entry.
    int pieces = 0;
    for (int i = 0; i < value_length(ptr); i++)
        for (const char *s = line_at(ptr, i); (s = strchr(s, ',')); s++)
            pieces += pieces < (1 << 20);
    if (!(ptr->freqlist = vector_pointer_init(pieces + value_length(ptr))) ||
        vector_setlength(ptr->freqlist, 0) < 0)
        return out_oom(err);
    // The entries are kept (also those parsed before a failure), so the manager must free them.
    if (!ptr->kept) {
        if (!objman_keep(ptr->preset->objman, VALUE_TYPE, ptr)) {
            forget_entries(ptr);
            return out_oom(err);
        }
        ptr->kept = 1;
    }
    for (int i = 0; i < value_length(ptr); i++) {
        char *plain = plain_text_at(ptr, i, text);
        int from = freqs ? vector_length(freqs) : 0;
        if (!parse_line(ptr, plain, freqs))
            return 0;
        if (freqs && repeat > 1 && !repeat_block(ptr, freqs, from, repeat - 1))
            return 0;
    }
    return 1;
}

namespace {

long double sum_list(const vector *list)
{
    long double sum = 0;
    for (int i = 0; i < vector_length(list); i++)
        sum += freq_dwell(static_cast<const Freq *>(vector_elementat(list, i)));
    return sum;
}

} // namespace

int value_sumdwells(Value *ptr, long double *sum, int *count)
{
    if (ptr->freqlist) {
        *sum = sum_list(ptr->freqlist);
        *count = vector_length(ptr->freqlist);
        return 1;
    }
    Out *err = ptr->preset->err;
    int mark = err->pos;
    LineScratch text(ptr);
    if (!text.data)
        return out_oom(err);
    long double total = 0;
    int entries = 0;
    // Dwells are read in batches after the lookups: the entries lie far apart in memory, and
    // independent reads overlap where reads right after each lookup would wait one by one.
    const Freq *batch[64];
    int held = 0;
    auto flush = [&] {
        for (int k = 0; k < held; k++)
            total += freq_dwell(batch[k]);
        held = 0;
    };
    for (int i = 0; i < value_length(ptr); i++) {
        char *piece = plain_text_at(ptr, i, text);
        for (bool first = true;; first = false) {
            char *comma = strchr(piece, ',');
            if (comma)
                *comma = '\0';
            else if (!*piece)
                break;
            // Plain entries are summed from their text; the first of a line is looked up,
            // which marks it as the start of its program as a parse does.
            int64_t plain;
            if (!first && freq_plain_dwell(piece, &plain)) {
                total += plain;
            } else {
                Freq *freq = objman_freqforstr(ptr->preset->objman, piece);
                if (!freq) {
                    // Parsed again the kept way, which leaves the entries before the failure
                    // and the one message, as a run time's parse always has.
                    err->pos = mark;
                    out_string(err)[mark] = '\0';
                    if (!value_getfreqlist(ptr))
                        return 0;
                    return value_sumdwells(ptr, sum, count);
                }
                if (first)
                    freq_setfirst(freq);
                if (held == 64)
                    flush();
                batch[held++] = freq;
            }
            entries++;
            if (!comma)
                break;
            piece = comma + 1;
        }
    }
    flush();
    *sum = total;
    *count = entries;
    return 1;
}

vector *value_getfreqlist(Value *ptr)
{
    if (ptr->freqlist)
        return ptr->freqlist;
    return value_getfreqs(ptr, 1, nullptr) ? ptr->freqlist : nullptr;
}

namespace {

// Parsed entries describe the lines they came from; once the lines change they are parsed again.
void forget_entries(Value *ptr)
{
    if (ptr->freqlist) {
        vector_free(ptr->freqlist);
        ptr->freqlist = nullptr;
    }
}

} // namespace

int value_empty(Value *ptr)
{
    preset_assert_writable(ptr->preset);
    forget_entries(ptr);
    ptr->count = 0;
    return 1;
}

int value_appendvalues(Value *ptr, vector *list)
{
    for (int i = 0; i < value_length(ptr); i++)
        if (vector_append_element(list, line_at(ptr, i)) < 0)
            return out_oom(ptr->preset->err);
    return 1;
}

int value_appendlist(Value *ptr, vector *list)
{
    preset_assert_writable(ptr->preset);
    forget_entries(ptr);
    for (int i = 0; i < vector_length(list); i++)
        if (!value_append(ptr, static_cast<const char *>(vector_elementat(list, i))))
            return out_oom(ptr->preset->err);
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
