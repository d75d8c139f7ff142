// Reading a full-preset description: its "Key:Value" lines, each set's entries normalised into
// shared cached records, the single keys, and the sets with their checks.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "full.h"
#include "readfile.h"
#include "scope.h"
#include "util.h"
#include "xmalloc.h"

namespace {

constexpr char SET_PREFIX[] = "Set:";
constexpr char DWELL_PREFIX[] = "Dwell:";
constexpr size_t SET_PREFIX_LEN = sizeof SET_PREFIX - 1;
constexpr size_t DWELL_PREFIX_LEN = sizeof DWELL_PREFIX - 1;

// The keys every set needs a line of, matched to the sets by position.
constexpr const char *PER_SET_KEYS[] = {"Name", "Dwell", "Duration", "Comment"};

char *line_at(const Full *fullp, int i)
{
    return static_cast<char *>(vector_elementat(fullp->list, i));
}

bool starts_with(const char *text, const char *prefix, size_t len)
{
    return strncmp(text, prefix, len) == 0;
}

void free_value_list(maptable *, void *value, void *) { vector_free(static_cast<vector *>(value)); }

void free_entry(maptable *, void *value, void *) { freq_free(static_cast<Freq *>(value)); }

constexpr maptable_procs value_list_procs = {free_value_list};
constexpr maptable_procs entry_procs = {free_entry};

int read_lines(Full *fullp)
{
    Held<FILE, fclose> in(readfile_open(fullp->name, fullp->err, "Unable to read file %s", 0));
    if (!in)
        return 0;
    // Lines are taken whole: a long one must not turn into two.
    LineReader line(in.get());
    if (!line.ready())
        return out_oom(fullp->err);
    long n;
    for (int number = 1; (n = line.next()) > 0; number++) {
        if (memchr(line.text(), '\0', static_cast<size_t>(n)))
            return out_errf(fullp->err, 0, "Invalid input file %s: NUL byte on line %d",
                            fullp->name, number);
        if (!strchr(line.text(), ':'))
            return out_errf(fullp->err, 0, "Invalid input file %s", fullp->name);
        if (vector_append_element(fullp->list, line.text()) < 0)
            return out_oom(fullp->err);
    }
    if (n < 0)
        return out_oom(fullp->err);
    if (ferror(in.get()))
        return out_errf(fullp->err, 1, "Unable to read file %s", fullp->name);
    if (vector_length(fullp->list) == 0)
        return out_errf(fullp->err, 0, "Invalid input file %s", fullp->name);
    return 1;
}

// The cached record for `key`: `fresh` is cached when the text is new, else freed.
Freq *cache_entry(Full *fullp, Freq *fresh, const char *key)
{
    void *cached;
    if (maptable_find(fullp->freqs, key, &cached)) {
        freq_free(fresh);
        return static_cast<Freq *>(cached);
    }
    if (maptable_put(fullp->freqs, key, fresh) == MAPTABLE_FAILED) {
        freq_free(fresh);
        out_oom(fullp->err);
        return nullptr;
    }
    return fresh;
}

// The integer of the first "Dwell:" line after line `from`, which is then spent, so that a later
// set reaching the same line takes the default.
int64_t take_default_dwell(Full *fullp, int from)
{
    for (int j = from + 1; j < vector_length(fullp->list); j++) {
        char *line = line_at(fullp, j);
        if (!starts_with(line, DWELL_PREFIX, DWELL_PREFIX_LEN))
            continue;
        intmax_t dwell = util_getint(line + DWELL_PREFIX_LEN, nullptr);
        if (dwell == INTMAX_MIN)
            return FREQ_DEFAULT_DWELL;
        line[DWELL_PREFIX_LEN] = '\0';
        return dwell;
    }
    return FREQ_DEFAULT_DWELL;
}

// Parses one entry of a set and appends its cached record, as often as it has copies.
int add_entry(Full *fullp, vector *list, const char *text, int64_t dwell)
{
    Freq *freq = freq_new(text, dwell, fullp->uniq, fullp->err);
    if (!freq)
        return 0;
    char buf[FREQ_BUFSIZE];
    char key[FREQ_BUFSIZE];
    int count = 1;
    if (!fullp->convert || freq_is_sweep(freq)) {
        if (fullp->convert)
            freq_fix_dwell(freq);
        freq_append(freq, key, key + sizeof key, 0);
    } else if ((count = freq_appendnodwell(freq, buf, buf + sizeof buf, key)) == 0) {
        freq_free(freq);
        return 0;
    }
    // A set longer than a 32-bit run time cannot be scheduled; expanding it would only exhaust
    // memory.
    if (count > FULL_MAX_COPIES - vector_length(list)) {
        freq_free(freq);
        return out_errf(fullp->err, 0, "%s: Invalid dwell in %.*s", fullp->name,
                        (int)strcspn(text, "\r\n"), text);
    }
    Freq *cached = cache_entry(fullp, freq, key);
    if (!cached)
        return 0;
    for (int i = 0; i < count; i++)
        if (vector_append_element(list, cached) < 0)
            return out_oom(fullp->err);
    return 1;
}

int normalise_set(Full *fullp, int index)
{
    int64_t dwell = take_default_dwell(fullp, index);
    vector *list = vector_pointer_init(0);
    if (!list || vector_append_element(fullp->freqlists, list) < 0) {
        vector_free(list);
        return out_oom(fullp->err);
    }
    vector *pieces = split(line_at(fullp, index) + SET_PREFIX_LEN, ',');
    if (!pieces)
        return out_oom(fullp->err);
    int ok = 1;
    for (int i = 0; ok && i < vector_length(pieces); i++)
        ok = add_entry(fullp, list, static_cast<const char *>(vector_elementat(pieces, i)), dwell);
    vector_free(pieces);
    return ok;
}

int normalise_sets(Full *fullp)
{
    for (int i = 0; i < vector_length(fullp->list); i++)
        if (starts_with(line_at(fullp, i), SET_PREFIX, SET_PREFIX_LEN) && !normalise_set(fullp, i))
            return 0;
    return 1;
}

vector *values_of(const Full *fullp, const char *key)
{
    void *values;
    return maptable_find(fullp->values, key, &values) ? static_cast<vector *>(values) : nullptr;
}

int value_count(const Full *fullp, const char *key)
{
    vector *values = values_of(fullp, key);
    return values ? vector_length(values) : 0;
}

const char *value_at(const Full *fullp, const char *key, int i)
{
    return static_cast<const char *>(vector_elementat(values_of(fullp, key), i));
}

// Cuts every line at its first ":" and files the value under its key.
int split_keys(Full *fullp)
{
    for (int i = 0; i < vector_length(fullp->list); i++) {
        char *line = line_at(fullp, i);
        char *colon = strchr(line, ':');
        *colon = '\0';
        char *value = chomp(colon + 1);
        vector *values = values_of(fullp, line);
        if (!values) {
            values = vector_pointer_init(0);
            if (!values)
                return out_oom(fullp->err);
            if (maptable_put(fullp->values, line, values) == MAPTABLE_FAILED) {
                vector_free(values);
                return out_oom(fullp->err);
            }
        }
        if (vector_append_element(values, value) < 0)
            return out_oom(fullp->err);
    }
    return 1;
}

// The only value of a key that may occur once: null when absent or empty; `*repeated` is set
// (after the message) when it occurs more than once.
const char *single_value(Full *fullp, const char *key, bool *repeated)
{
    int count = value_count(fullp, key);
    *repeated = count > 1;
    if (*repeated) {
        out_errf(fullp->err, 0, "%s: Invalid entry %s", fullp->name, key);
        return nullptr;
    }
    const char *value = count == 1 ? value_at(fullp, key, 0) : nullptr;
    return value && *value ? value : nullptr;
}

int int_value(const char *text)
{
    intmax_t value = util_getint(text, nullptr);
    return value == INTMAX_MIN ? 0 : static_cast<int>(value);
}

int read_single_keys(Full *fullp)
{
    bool repeated;
    const char *pause = single_value(fullp, "Pause", &repeated);
    // A repeated pause is reported but still selects repeat mode, as any value other than 0 does.
    fullp->pause = repeated ? static_cast<long double>(NAN) : pause ? util_getld(pause) : 0;

    const char *count = single_value(fullp, "Count", &repeated);
    if (repeated)
        return out_err(fullp->err, "Invalid Count value", 0);
    fullp->count = count ? int_value(count) : 0;

    const char *debug = single_value(fullp, "Debug", &repeated);
    if (repeated)
        return out_err(fullp->err, "Invalid Debug value", 0);
    fullp->debug = debug ? debug : "false";

    const char *presetname = single_value(fullp, "Preset Name", &repeated);
    if (repeated)
        return out_err(fullp->err, "Missing Preset Name", 0);
    fullp->presetname = presetname ? presetname : "";
    return 1;
}

// Every set must find its own lines, or building it would read values that are not there.
int check_set_lines(Full *fullp)
{
    int sets = vector_length(fullp->freqlists);
    if (fullp->count != sets)
        return out_errf(fullp->err, 0, "input file insistency: Count:%d, Sets: %d", fullp->count,
                        sets);
    if (sets == 0)
        return out_errf(fullp->err, 0, "%s: No Set line", fullp->name);
    for (const char *key : PER_SET_KEYS) {
        int have = value_count(fullp, key);
        if (have < sets)
            return out_errf(fullp->err, 0, "%s: Missing %s line for set %d", fullp->name, key,
                            have + 1);
    }
    return 1;
}

// Hours of one set; refused unless a positive number whose seconds fit a signed 32-bit time,
// which is what the controller counts in.
int read_duration(Full *fullp, int i, long double *hours)
{
    const char *text = value_at(fullp, "Duration", i);
    if (!*text) {
        *hours = 24;
        return 1;
    }
    *hours = util_getld(text);
    if (std::isfinite(*hours) && *hours > 0 && *hours * 3600 <= INT_MAX)
        return 1;
    return out_errf(fullp->err, 0, "%s: Invalid Duration %s for set %d", fullp->name, text, i + 1);
}

int read_wave(const Full *fullp, int i)
{
    int waves = value_count(fullp, "Wave");
    if (waves == 0)
        return 0;
    const char *text = value_at(fullp, "Wave", i < waves ? i : waves - 1);
    return *text ? int_value(text) : 0;
}

// The set's first entry carries the wave: a copy of the entry, shared through the cache.
int apply_wave(Full *fullp, Set *set)
{
    if (set->wave == 0 || vector_length(set->freqlist) == 0)
        return 1;
    Freq *copy = freq_copy(static_cast<Freq *>(vector_elementat(set->freqlist, 0)));
    if (!copy)
        return 0;
    freq_setwave(copy, set->wave);
    char key[FREQ_BUFSIZE];
    freq_append(copy, key, key + sizeof key, 0);
    Freq *cached = cache_entry(fullp, copy, key);
    if (!cached)
        return 0;
    vector_set_elementat(set->freqlist, cached, 0);
    return 1;
}

int build_set(Full *fullp, int i)
{
    Set *set = static_cast<Set *>(xcalloc(1, sizeof(Set)));
    if (!set || vector_append_element(fullp->sets, set) < 0) {
        xfree(set);
        return out_oom(fullp->err);
    }
    set->name = value_at(fullp, "Name", i);
    set->comment = value_at(fullp, "Comment", i);
    // Both reach the records of the output (names, programs, notes), which must read back.
    if (!preset_text_fits(fullp->err, set->name, "Name of set %d in %s", i + 1, fullp->name) ||
        !preset_text_fits(fullp->err, set->comment, "Comment of set %d in %s", i + 1, fullp->name))
        return 0;
    set->wave = read_wave(fullp, i);
    set->freqlist = static_cast<vector *>(vector_elementat(fullp->freqlists, i));
    set->zero = fullp->zero;
    if (!read_duration(fullp, i, &set->duration) || !apply_wave(fullp, set))
        return 0;
    // The pieces are filled by dividing their time by one pass: a pass must take time.
    int64_t dwell = set_dwell(set);
    if (dwell <= 0)
        return out_errf(fullp->err, 0, "%s: The dwells of set %d add up to %jd seconds",
                        fullp->name, i + 1, static_cast<intmax_t>(dwell));
    return 1;
}

int build_sets(Full *fullp)
{
    if (!split_keys(fullp) || !read_single_keys(fullp) || !check_set_lines(fullp))
        return 0;
    for (int i = 0; i < fullp->count; i++)
        if (!build_set(fullp, i))
            return 0;
    return 1;
}

int make_zero(Full *fullp)
{
    Freq *zero = freq_new("0", FREQ_DEFAULT_DWELL, fullp->uniq, fullp->err);
    if (!zero)
        return 0;
    fullp->zero = cache_entry(fullp, zero, "0");
    return fullp->zero != nullptr;
}

int make_containers(Full *fullp)
{
    fullp->list = vector_string_init(0);
    fullp->freqlists = vector_pointer_init(0);
    fullp->sets = vector_pointer_init(0);
    fullp->values = maptable_special_create(0, &value_list_procs, nullptr);
    fullp->freqs = maptable_special_create(0, &entry_procs, nullptr);
    fullp->daysets.days = vector_init(sizeof(Day), 0);
    if (fullp->list && fullp->freqlists && fullp->sets && fullp->values && fullp->freqs &&
        fullp->daysets.days)
        return 1;
    return out_oom(fullp->err);
}

} // namespace

int64_t set_dwell(const Set *set)
{
    int64_t total = 0;
    for (int i = 0; i < vector_length(set->freqlist); i++) {
        const Freq *freq = static_cast<const Freq *>(vector_elementat(set->freqlist, i));
        if (__builtin_add_overflow(total, freq->dwell, &total))
            return freq->dwell > 0 ? INT64_MAX : INT64_MIN;
    }
    return total;
}

int full_userunfor(const Full *fullp) { return fullp->pause == 0; }

Full *full_new(const char *name, Uniq *uniq, int convert, ObjMan *obj)
{
    Out *err = objman_err(obj);
    Full *fullp = static_cast<Full *>(xcalloc(1, sizeof(Full)));
    if (!fullp) {
        out_oom(err);
        return nullptr;
    }
    fullp->name = name ? name : "";
    fullp->uniq = uniq;
    fullp->convert = convert;
    fullp->err = err;
    fullp->obj = obj;
    if (make_containers(fullp) && read_lines(fullp) && make_zero(fullp) && normalise_sets(fullp) &&
        build_sets(fullp) && full_schedule(fullp))
        return fullp;
    full_free(fullp);
    return nullptr;
}

void full_free(Full *fullp)
{
    if (!fullp)
        return;
    if (vector *days = fullp->daysets.days) {
        for (int d = 0; d < vector_length(days); d++) {
            Day *day = static_cast<Day *>(vector_elementat(days, d));
            for (int p = 0; day->daysets && p < vector_length(day->daysets); p++)
                vector_free(static_cast<DaySet *>(vector_elementat(day->daysets, p))->freqlist);
            vector_free(day->daysets);
            vector_free(day->dayfreqs);
        }
        vector_free(days);
    }
    if (fullp->sets)
        for (int i = 0; i < vector_length(fullp->sets); i++)
            xfree(vector_elementat(fullp->sets, i));
    vector_free(fullp->sets);
    if (fullp->freqlists)
        for (int i = 0; i < vector_length(fullp->freqlists); i++)
            vector_free(static_cast<vector *>(vector_elementat(fullp->freqlists, i)));
    vector_free(fullp->freqlists);
    maptable_free(fullp->values);
    maptable_free(fullp->freqs);
    vector_free(fullp->list);
    xfree(fullp);
}
