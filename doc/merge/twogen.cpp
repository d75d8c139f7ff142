// Building two-generator lists: pairing, cutting sweeps into steps, and the two output shapes.
#include "twogen.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "preset.h"
#include "util.h"
#include "xmalloc.h"

namespace {

constexpr int LIST5_FIELDS = 20;
constexpr int NUMBER_SIZE = 32;

Out *err_for(const TwoGen *tg, const Freq *freq)
{
    return freq && freq->err ? freq->err : tg->zero.err;
}

int length_of(const vector *list) { return list ? vector_length(list) : 0; }

Freq *entry_at(const vector *list, int i) { return static_cast<Freq *>(vector_elementat(list, i)); }

int out_of_memory(const TwoGen *tg, const Freq *freq) { return out_oom(err_for(tg, freq)); }

int collide(const TwoGen *tg, const Freq *freq)
{
    out_errf(err_for(tg, freq), 0, "colliding sweeps in %s and %s", tg->file1 ? tg->file1 : "",
             tg->file2 ? tg->file2 : "");
    return 0;
}

int separator(TwoGen *tg)
{
    if (tg->out && out_writestr(tg->out, ",") < 0)
        return out_of_memory(tg, nullptr);
    return 1;
}

// Every list built here is the value of a record: one that grows past what a record can hold
// stops at once, however many entries a sweep or a repeat would still add.
int fits(const TwoGen *tg, const Freq *freq)
{
    size_t size = tg->out ? static_cast<size_t>(tg->out->pos)
                          : static_cast<size_t>(length_of(tg->outlist) - tg->outlist_start);
    const char *file1 = tg->file1 ? tg->file1 : "";
    const char *file2 = tg->file2 ? tg->file2 : "";
    return preset_record_fits(err_for(tg, freq), size, "Frequency list of %s%s%s", file1,
                              *file2 ? " and " : "", file2);
}

// One output entry: the writer formats it, then its text joins the list.
int emit(TwoGen *tg, Freq *freq, char *buf, char *endbuf)
{
    if (!tg->append(tg, freq, buf, endbuf))
        return 0;
    if (tg->out && out_writestr(tg->out, buf) < 0)
        return out_of_memory(tg, freq);
    return fits(tg, freq);
}

// The main entry plays with its partner's first value on the second generator.
int twogen_append(TwoGen *tg, Freq *freq1, const Freq *freq2, char *buf, char *endbuf)
{
    if (freq1->constant || freq2->constant)
        return out_err(err_for(tg, freq1), "Program already using Gen 2", 0);
    const char *constant = freq1->constant;
    const char *factor = freq1->factor;
    freq1->constant = freq2->first;
    if (freq1->factor)
        freq1->factor = "0";
    int ok = emit(tg, freq1, buf, endbuf);
    freq1->constant = constant;
    freq1->factor = factor;
    return ok;
}

// "%.8Lf" of the rounded value without trailing zeros or a bare trailing point.
void step_text(long double value, char *buf, size_t size)
{
    locale_t loc = util_c_locale();
    locale_t previous = loc ? uselocale(loc) : static_cast<locale_t>(0);
    snprintf(buf, size, "%.8Lf", util_round(value));
    if (loc)
        uselocale(previous);
    if (!strchr(buf, '.'))
        return;
    size_t len = strlen(buf);
    while (len > 0 && buf[len - 1] == '0')
        buf[--len] = '\0';
    if (len > 0 && buf[len - 1] == '.')
        buf[--len] = '\0';
}

// One step of a sweep, with the sweep entry standing in for the step while it is paired.
int freq_twogen_sweep(TwoGen *tg, Freq *sweep, const Freq *partner, long double start,
                      long double width, int64_t dwell, char *buf, char *endbuf)
{
    if (freq_is_sweep(partner))
        return collide(tg, sweep);
    char first[FREQ_BUFSIZE];
    char last[FREQ_BUFSIZE];
    step_text(start, first, sizeof first);
    step_text(start + width, last, sizeof last);
    const Freq saved = *sweep;
    sweep->first = first;
    sweep->last = last;
    sweep->dwell = dwell;
    sweep->factor = "0";
    int ok = twogen_append(tg, sweep, partner, buf, endbuf);
    sweep->first = saved.first;
    sweep->last = saved.last;
    sweep->dwell = saved.dwell;
    sweep->factor = saved.factor;
    return ok;
}

// Cuts a sweep into 180-second steps, step k paired with entry `start` + k of `other`, or with the
// zero entry when `other` is null or has no entry left. `*lastpos` becomes the position of the
// last entry of `other` the steps stood beside. Answers the step count, -1 on failure.
int dosweep(TwoGen *tg, Freq *sweep, const vector *other, int start, int *lastpos, char *buf,
            char *endbuf)
{
    int64_t steps = sweep->dwell / FREQ_DEFAULT_DWELL;
    int64_t stepdwell = FREQ_DEFAULT_DWELL;
    // A sweep shorter than one step plays as a single step of its own length: dropping it would
    // leave an empty place in the list.
    if (steps < 1) {
        steps = 1;
        stepdwell = sweep->dwell;
    }
    // More steps than a list can count could never fit in the output buffer either.
    if (steps > INT_MAX) {
        out_of_memory(tg, sweep);
        return -1;
    }
    long double width = freq_get_incr(sweep, static_cast<int>(steps));
    long double first = light_getld(sweep->first);
    int available = length_of(other);
    for (int k = 0; k < steps; k++) {
        // A sweep longer than what is left beside it plays its last steps against the zero entry.
        const Freq *partner =
            other && start + k < available ? entry_at(other, start + k) : &tg->zero;
        if (k > 0 && !separator(tg))
            return -1;
        if (!freq_twogen_sweep(tg, sweep, partner, first + k * width, width, stepdwell, buf,
                               endbuf))
            return -1;
    }
    int64_t last = start + steps - 1;
    *lastpos =
        last < INT_MAX ? static_cast<int>(last) : INT_MAX - 1; // the caller still steps past it
    return static_cast<int>(steps);
}

// A list on its own: its entries as they are, sweeps whole, nothing paired.
int write_alone(TwoGen *tg, const vector *list, char *buf, char *endbuf)
{
    int len = length_of(list);
    for (int i = 0; i < len; i++)
        if ((i > 0 && !separator(tg)) || !emit(tg, entry_at(list, i), buf, endbuf))
            return -1;
    return len;
}

// The rest of one list after the other has run out: everything plays beside the zero entry.
// In list 1 the entries stay main entries; in list 2 the zero entry is the main entry of a plain
// entry, while a sweep still plays on the first generator.
int write_rest(TwoGen *tg, const vector *list, int pos, bool first_list, char *buf, char *endbuf)
{
    int total = 0;
    for (int len = length_of(list); pos < len; pos++) {
        if (pos > 0 && !separator(tg))
            return -1;
        Freq *freq = entry_at(list, pos);
        int count = 1;
        if (freq_is_sweep(freq)) {
            int unused;
            count = dosweep(tg, freq, nullptr, 0, &unused, buf, endbuf);
        } else if (!(first_list ? twogen_append(tg, freq, &tg->zero, buf, endbuf)
                                : twogen_append(tg, &tg->zero, freq, buf, endbuf))) {
            count = -1;
        }
        if (count < 0)
            return -1;
        total += count;
    }
    return total;
}

int freq_make_two_gen(TwoGen *tg)
{
    char buf[FREQ_BUFSIZE];
    char *endbuf = buf + sizeof buf;
    int len1 = length_of(tg->list1);
    int len2 = length_of(tg->list2);
    if (len1 == 0)
        return len2 == 0 ? 1 : write_alone(tg, tg->list2, buf, endbuf);
    if (len2 == 0)
        return write_alone(tg, tg->list1, buf, endbuf);

    int total = 0;
    int i = 0;
    int j = 0;
    while (i < len1 && j < len2) {
        Freq *a = entry_at(tg->list1, i);
        Freq *b = entry_at(tg->list2, j);
        if (i > 0 && !separator(tg))
            return -1;
        int count;
        if (freq_is_sweep(a) && freq_is_sweep(b)) {
            collide(tg, a);
            count = -1;
        } else if (freq_is_sweep(a)) {
            count = dosweep(tg, a, tg->list2, j, &j, buf, endbuf);
        } else if (freq_is_sweep(b)) {
            count = dosweep(tg, b, tg->list1, i, &i, buf, endbuf);
        } else {
            count = twogen_append(tg, a, b, buf, endbuf) ? 1 : -1;
        }
        if (count < 0)
            return -1;
        total += count;
        i++;
        j++;
    }
    int rest1 = write_rest(tg, tg->list1, i, true, buf, endbuf);
    if (rest1 < 0)
        return -1;
    int rest2 = write_rest(tg, tg->list2, j, false, buf, endbuf);
    if (rest2 < 0)
        return -1;
    return total + rest1 + rest2;
}

int append_plain(TwoGen *tg, Freq *freq, char *buf, char *endbuf)
{
    freq_append_mult(freq, buf, endbuf, tg->force_dwell, tg->dwellmult);
    return 1;
}

int append_list5(TwoGen *tg, Freq *freq, char *buf, char *endbuf)
{
    size_t size = static_cast<size_t>(endbuf - buf);
    int len = twogen_list5_line(freq, tg->dwellmult, buf, size);
    char *line = buf;
    // Long stored texts get a line of their own size rather than a cut one.
    if (len >= 0 && static_cast<size_t>(len) >= size) {
        line = static_cast<char *>(xmalloc(static_cast<size_t>(len) + 1));
        if (!line)
            return out_of_memory(tg, freq);
        twogen_list5_line(freq, tg->dwellmult, line, static_cast<size_t>(len) + 1);
    }
    int ok = len >= 0 && vector_append_element(tg->outlist, line) >= 0;
    if (line != buf)
        xfree(line);
    return ok ? 1 : out_of_memory(tg, freq);
}

TwoGen twogen_init(vector *list1, vector *list2, const Freq *zero, const char *file1,
                   const char *file2, long double dwellmult)
{
    TwoGen tg{};
    tg.list1 = list1;
    tg.list2 = list2;
    if (zero) {
        tg.zero = *zero;
    } else {
        tg.zero.first = "0";
        tg.zero.dwell = FREQ_DEFAULT_DWELL;
        tg.zero.wave = tg.zero.gate = tg.zero.duty = FREQ_UNSET;
    }
    tg.file1 = file1;
    tg.file2 = file2;
    tg.dwellmult = dwellmult;
    return tg;
}

// Collects a line's text piece by piece, counting what does not fit like snprintf.
struct LineBuilder {
    char *buf;
    size_t size;
    size_t len = 0;

    void add(const char *text)
    {
        size_t n = strlen(text);
        if (len + 1 < size) {
            size_t room = size - 1 - len;
            memcpy(buf + len, text, n < room ? n : room);
        }
        len += n;
        if (size > 0)
            buf[len < size ? len : size - 1] = '\0';
    }
};

// A stored value with the light form converted to whole hertz.
const char *hertz_text(const char *value, char *num)
{
    if (!value || (value[0] != 'l' && value[0] != 'L'))
        return value;
    long double hz = light_getld(value);
    if (!std::isfinite(hz) || fabsl(hz) >= 9.2e18L)
        return value;
    snprintf(num, NUMBER_SIZE, "%jd", static_cast<intmax_t>(hz));
    return num;
}

const char *int_text(int64_t value, char *num)
{
    if (value == FREQ_UNSET)
        return nullptr;
    snprintf(num, NUMBER_SIZE, "%jd", static_cast<intmax_t>(value));
    return num;
}

} // namespace

int twogen_list5_line(const Freq *freq, long double dwellmult, char *buf, size_t size)
{
    char first[NUMBER_SIZE], last[NUMBER_SIZE], dwell[NUMBER_SIZE], wave[NUMBER_SIZE],
        gate[NUMBER_SIZE], constant[NUMBER_SIZE];
    const char *fields[LIST5_FIELDS] = {};
    fields[0] = hertz_text(freq->first, first);
    fields[1] = freq->last ? hertz_text(freq->last, last) : nullptr;
    fields[2] = int_text(checkdwell(freq->dwell, dwellmult), dwell);
    fields[3] = int_text(freq->wave, wave);
    fields[5] = int_text(freq->gate, gate);
    fields[6] = freq->amplitude;
    fields[7] = freq->offset;
    fields[8] = freq->phase;
    fields[11] = freq->factor;
    fields[12] = hertz_text(freq->constant, constant);

    LineBuilder line{buf, size};
    line.add("\"List5=");
    for (const char *field : fields) {
        line.add(field ? field : "");
        line.add(";");
    }
    line.add("\"\r\n");
    return static_cast<int>(line.len);
}

int freq_merge_list4(vector *list1, vector *list2, const Freq *zero, Out *out, const char *file1,
                     const char *file2, int force_dwell, long double dwellmult)
{
    TwoGen tg = twogen_init(list1, list2, zero, file1, file2, dwellmult);
    tg.out = out;
    tg.force_dwell = force_dwell;
    tg.append = append_plain;
    return freq_make_two_gen(&tg);
}

int freq_merge_list5(vector *list1, vector *list2, vector *outlist, const Freq *zero,
                     const char *file1, const char *file2, long double dwellmult)
{
    TwoGen tg = twogen_init(list1, list2, zero, file1, file2, dwellmult);
    tg.force_dwell = 1;
    tg.append = append_list5;
    tg.outlist = outlist;
    tg.outlist_start = length_of(outlist);
    return freq_make_two_gen(&tg);
}
