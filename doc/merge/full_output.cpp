// Writing a scheduled description: the notes that list the programs and the days, the combined
// preset of one or two descriptions, and the chain of child presets.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>

#include "full.h"
#include "preset_merge.h"
#include "template.h"
#include "twogen.h"
#include "xmalloc.h"

namespace {

// The state of one combined preset or one set of notes.
struct Combine {
    Out *out;           // the line being built
    vector *sets1;      // Set* of the first description
    vector *sets2;      // Set* of the second, or null
    vector *list;       // the finished lines (a string vector)
    vector *freqcounts; // int: entries of each day
    Freq *zero;
    const char *name1;
    const char *name2;
    maptable *programs; // set name -> comment
    int startday;
    vector *prognames; // per day, the names of the sets that play
    int curpos;        // entries of the days written so far
};

void combine_free(Combine *c)
{
    if (!c)
        return;
    out_free(c->out);
    vector_free(c->list);
    vector_free(c->freqcounts);
    maptable_free(c->programs);
    vector_free(c->prognames);
    xfree(c);
}

Combine *combine_new(const Full *first, const Full *second, int startday)
{
    Combine *c = static_cast<Combine *>(xcalloc(1, sizeof(Combine)));
    if (!c)
        return nullptr;
    c->out = out_new();
    c->list = vector_string_init(0);
    c->freqcounts = vector_init(sizeof(int), 0);
    c->programs = maptable_string_create(0);
    c->prognames = vector_string_init(0);
    if (!c->out || !c->list || !c->freqcounts || !c->programs || !c->prognames) {
        combine_free(c);
        return nullptr;
    }
    c->sets1 = first->sets;
    c->sets2 = second ? second->sets : nullptr;
    c->zero = first->zero;
    c->name1 = first->name;
    c->name2 = second ? second->name : "";
    c->startday = startday;
    return c;
}

int day_count(const Full *fullp) { return fullp ? vector_length(fullp->daysets.days) : 0; }

Day *day_at(const Full *fullp, int d)
{
    return d < day_count(fullp) ? static_cast<Day *>(vector_elementat(fullp->daysets.days, d))
                                : nullptr;
}

int piece_count(const Day *day) { return day ? vector_length(day->daysets) : 0; }

DaySet *piece_at(const Day *day, int p)
{
    return static_cast<DaySet *>(vector_elementat(day->daysets, p));
}

vector *dayfreqs(const Full *fullp, int d)
{
    Day *day = day_at(fullp, d);
    return day ? day->dayfreqs : nullptr;
}

// Every text goes through here, so one check covers a buffer that could not grow.
struct Writer {
    Out *out;
    bool ok = true;

    void str(const char *text)
    {
        if (ok && out_writestr(out, text) < 0)
            ok = false;
    }

    void printf(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list ap;
        va_start(ap, fmt);
        if (ok && out_vprintf(out, fmt, ap) < 0)
            ok = false;
        va_end(ap);
    }
};

// The sets of both descriptions that play on day `d`, interleaved piece by piece.
void day_names(Writer &w, const Day *a, const Day *b)
{
    int na = piece_count(a);
    int nb = piece_count(b);
    bool first = true;
    for (int i = 0; i < na || i < nb; i++)
        for (const Day *day : {a, b}) {
            if (i >= piece_count(day))
                continue;
            if (!first)
                w.str(", ");
            w.str(piece_at(day, i)->set->name);
            first = false;
        }
}

// Moves the built line into the list; a line that could not be read back as one record is refused.
int add_line(Combine *c, Out *err)
{
    if (!preset_record_fits(err, static_cast<size_t>(c->out->pos), "A record converted from %s",
                            c->name1))
        return 0;
    if (vector_append_element(c->list, out_string(c->out)) < 0)
        return out_oom(err);
    out_reset(c->out);
    return 1;
}

// Ends the line the writer built: 1, or 0 after the message.
int end_line(Combine *c, const Writer &w, Out *err)
{
    return w.ok ? add_line(c, err) : out_oom(err);
}

int add_programs(Combine *c, const vector *sets)
{
    for (int i = 0; sets && i < vector_length(sets); i++) {
        const Set *set = static_cast<const Set *>(vector_elementat(sets, i));
        if (maptable_put(c->programs, set->name,
                         const_cast<char *>(set->comment ? set->comment : "")) == MAPTABLE_FAILED)
            return 0;
    }
    return 1;
}

// Case-insensitive for ASCII letters only, with the exact text breaking ties so the order never
// depends on the table's.
bool name_before(const char *a, const char *b)
{
    for (const unsigned char *x = reinterpret_cast<const unsigned char *>(a),
                             *y = reinterpret_cast<const unsigned char *>(b);
         ; x++, y++) {
        int cx = *x >= 'A' && *x <= 'Z' ? *x + 32 : *x;
        int cy = *y >= 'A' && *y <= 'Z' ? *y + 32 : *y;
        if (cx != cy)
            return cx < cy;
        if (!*x)
            break;
    }
    return strcmp(a, b) < 0;
}

int fill_prognames(Combine *c, const Full *first, const Full *second)
{
    Out *scratch = out_new();
    if (!scratch)
        return 0;
    int days = std::max(day_count(first), day_count(second));
    bool ok = true;
    for (int d = 0; ok && d < days; d++) {
        out_reset(scratch);
        Writer w{scratch};
        day_names(w, day_at(first, d), day_at(second, d));
        ok = w.ok && vector_append_element(c->prognames, out_string(scratch)) >= 0;
    }
    out_free(scratch);
    return ok;
}

int total_entries(const Combine *c)
{
    int total = 0;
    for (int d = 0; d < vector_length(c->freqcounts); d++)
        total += *static_cast<int *>(vector_elementat(c->freqcounts, d));
    return total;
}

// The "Preset_Notes" line: the programs with their comments, then where each day begins.
int add_notes(Combine *c, const Full *first, const Full *second, int firstday, bool positions)
{
    Out *err = first->err;
    if (!fill_prognames(c, first, second) || !add_programs(c, c->sets1) ||
        !add_programs(c, c->sets2))
        return out_oom(err);
    vector *names = maptable_keys(c->programs, 0);
    if (!names)
        return out_oom(err);
    char **data = static_cast<char **>(vector_getdata(names));
    std::sort(data, data + vector_length(names), name_before);

    Writer w{c->out};
    w.str("\"Preset_Notes=This preset has the following programs:\r\n\r\n");
    for (int i = 0; i < vector_length(names); i++) {
        const char *name = static_cast<const char *>(vector_elementat(names, i));
        w.printf("%s: %s\r\n\r\n", name,
                 static_cast<const char *>(maptable_get(c->programs, name)));
    }
    vector_free(names);
    w.str("Here is a table to find the beginning of each day in this preset:\r\n");
    int total = positions ? total_entries(c) : 0;
    int pos = 1;
    for (int d = 0; d < vector_length(c->prognames); d++) {
        const char *daynames = static_cast<const char *>(vector_elementat(c->prognames, d));
        w.printf("%d: ", firstday + d);
        if (positions) {
            w.printf("%s (%d/%d)\r\n", daynames, pos, total);
            pos += *static_cast<int *>(vector_elementat(c->freqcounts, d));
        } else {
            w.printf("%s\r\n", daynames);
        }
    }
    w.str("\r\n\"\r\n");
    return end_line(c, w, err);
}

// Day `d` of the combined preset: its frequency line, its List5 lines and its programs line.
int merge_day(Combine *c, const Full *first, const Full *second, int d)
{
    Out *err = first->err;
    vector *list1 = dayfreqs(first, d);
    vector *list2 = dayfreqs(second, d);
    if (out_writestr(c->out, "\"Loaded_Frequencies=") < 0)
        return out_oom(err);
    int count = freq_merge_list4(list1, list2, c->zero, c->out, c->name1, c->name2, 1, 0);
    if (count < 0)
        return 0;
    if (out_writestr(c->out, "\"\r\n") < 0)
        return out_oom(err);
    if (!add_line(c, err))
        return 0;
    if (vector_append_element(c->freqcounts, &count) < 0)
        return out_oom(err);
    if (freq_merge_list5(list1, list2, c->list, c->zero, c->name1, c->name2, 0) < 0)
        return 0;
    Writer w{c->out};
    w.printf("\"Loaded_Programs=%d. (%d) ", c->startday + d, c->curpos + 1);
    day_names(w, day_at(first, d), day_at(second, d));
    w.str("\"\r\n");
    if (!end_line(c, w, err))
        return 0;
    c->curpos += count;
    return 1;
}

// The lines of one child of the chain, before it is merged into its base.
struct Child {
    Full *fullp;
    Combine *c;
    int startday;
    int d;
    int p;
    int pieces;
    bool runfor;
};

// "%d.%d %s" when the day has several pieces, else "%d. %s".
void child_label(Writer &w, const Child &ch, const char *name)
{
    if (ch.pieces > 1)
        w.printf("%d.%d %s", ch.startday + ch.d, ch.p + 1, name);
    else
        w.printf("%d. %s", ch.startday + ch.d, name);
}

int child_lines(const Child &ch, const DaySet *piece)
{
    Combine *c = ch.c;
    Out *err = ch.fullp->err;
    bool first = ch.d == 0 && ch.p == 0;
    // The notes number the days from 1, whatever the children's names start at.
    if (first && !add_notes(c, ch.fullp, nullptr, 1, false))
        return 0;
    const Set *set = piece->set;
    Writer w{c->out};
    w.str("\"PresetName=");
    child_label(w, ch, set->name);
    w.str("\"\r\n");
    if (!end_line(c, w, err))
        return 0;
    w.str(ch.runfor ? "\"Repeat_Sequence=0\"\r\n" : "\"Repeat_Sequence=1\"\r\n");
    if (!end_line(c, w, err))
        return 0;
    if (first) {
        w.str(ch.runfor ? "\"Repeat_Chain=0\"\r\n" : "\"Repeat_Chain=1\"\r\n");
        if (!end_line(c, w, err))
            return 0;
    }
    if (ch.runfor) {
        w.printf("\"Schedule_Run_For=%Lg\"\r\n", piece->duration);
        if (!end_line(c, w, err))
            return 0;
    }
    w.str("\"Loaded_Programs=");
    child_label(w, ch, set->name);
    w.str("\"\r\n");
    if (!end_line(c, w, err))
        return 0;

    // Run-for mode gives one pass and lets the controller repeat it for the hours above.
    vector *list = ch.runfor ? set->freqlist : piece->freqlist;
    w.str("\"Loaded_Frequencies=");
    if (!w.ok)
        return out_oom(err);
    if (freq_merge_list4(list, nullptr, c->zero, c->out, set->name, "", 1, piece->dwellmult) < 0)
        return 0;
    w.str("\"\r\n");
    if (!end_line(c, w, err))
        return 0;
    return freq_merge_list5(list, nullptr, c->list, c->zero, set->name, "", piece->dwellmult) >= 0;
}

// Merges the child's lines into a fresh copy of its base; answers the base, or null.
Preset *child_preset(const Child &ch, const DaySet *piece, Prefs *prefs, maptable *vars)
{
    Preset *base = prefs_getpreset(prefs, piece->set->name);
    if (!base)
        return nullptr;
    Preset *child = preset_new_from_preset(ch.c->list, piece->set->name, base);
    if (!child)
        return nullptr;
    // The child now holds the lines, and the base will point at them: both live as long as the
    // manager, so the next child starts from a list of its own.
    preset_ownlist(child);
    ch.c->list = nullptr;
    vector *pair = vector_pointer_init(0);
    bool ok =
        pair && vector_append_element(pair, base) >= 0 && vector_append_element(pair, child) >= 0;
    if (!ok)
        out_oom(ch.fullp->err);
    ok = ok && preset_merge(base, pair, 1);
    vector_free(pair);
    if (!ok)
        return nullptr;
    if (ch.d == 0 && ch.p == 0)
        preset_setvars(base, vars);
    return base;
}

int write_marker(Full *fullp, FILE *out, const char *marker)
{
    if (fputs(marker, out) >= 0)
        return 1;
    return out_err(fullp->err, "Write error", 1);
}

enum class ChildResult { Written, Failed, Stop };

ChildResult write_child(Child &ch, FILE *out, Prefs *prefs, maptable *vars)
{
    const DaySet *piece = piece_at(day_at(ch.fullp, ch.d), ch.p);
    if (!ch.c->list && !(ch.c->list = vector_string_init(0))) {
        out_oom(ch.fullp->err);
        return ChildResult::Stop;
    }
    if (!write_marker(ch.fullp, out, "\"[Preset]\"\r\n"))
        return ChildResult::Stop;
    Preset *base = nullptr;
    bool built = child_lines(ch, piece) && (base = child_preset(ch, piece, prefs, vars)) &&
                 preset_print(base, out);
    // Whatever happened, the next child starts from an empty list.
    if (ch.c->list)
        vector_setlength(ch.c->list, 0);
    out_reset(ch.c->out);
    if (!built)
        return ChildResult::Failed;
    return write_marker(ch.fullp, out, "\"[/Preset]\"\r\n") ? ChildResult::Written
                                                            : ChildResult::Stop;
}

// Day numbers are ints from 0 on: the last day of the output must still be one.
int days_fit(const Full *fullp, int days, int startday)
{
    if (startday >= 0 && startday <= INT_MAX - (days > 0 ? days - 1 : 0))
        return 1;
    return out_errf(fullp->err, 0,
                    "Invalid start day %d for the %d days of %s: days are numbered from 0 to %d",
                    startday, days, fullp->name, INT_MAX);
}

} // namespace

Preset *full_merge(Full *fullp, Full *other, int startday)
{
    if (!days_fit(fullp, std::max(day_count(fullp), day_count(other)), startday))
        return nullptr;
    Combine *c = combine_new(fullp, other, startday);
    if (!c) {
        out_oom(fullp->err);
        return nullptr;
    }
    int days = std::max(day_count(fullp), day_count(other));
    bool ok = true;
    for (int d = 0; ok && d < days; d++)
        ok = merge_day(c, fullp, other, d);
    ok = ok && add_notes(c, fullp, other, startday, true);
    Preset *preset = ok ? preset_new_objman(c->list, "", nullptr, 0, fullp->obj) : nullptr;
    if (preset) {
        preset_ownlist(preset);
        c->list = nullptr;
    }
    combine_free(c);
    return preset;
}

int full_chain(Full *fullp, int startday, FILE *out, Preset *preset, maptable *prefs)
{
    if (!days_fit(fullp, day_count(fullp), startday))
        return 0;
    bool runfor = full_userunfor(fullp);
    Prefs *bases = prefs_new(prefs, preset, runfor);
    if (!bases)
        return 0;
    Combine *c = combine_new(fullp, nullptr, startday);
    if (!c) {
        prefs_free(bases);
        return out_oom(fullp->err);
    }
    int ok = 1;
    bool stop = false;
    for (int d = 0; !stop && d < day_count(fullp); d++) {
        int pieces = piece_count(day_at(fullp, d));
        for (int p = 0; p < pieces; p++) {
            Child ch{fullp, c, startday, d, p, pieces, runfor};
            ChildResult result = write_child(ch, out, bases, prefs);
            if (result == ChildResult::Written)
                continue;
            ok = 0;
            // A failed child skips the rest of its day; a failed write ends the chain.
            stop = result == ChildResult::Stop;
            break;
        }
    }
    combine_free(c);
    prefs_free(bases);
    return ok;
}
