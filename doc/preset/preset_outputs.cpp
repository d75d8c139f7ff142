// Outputs of loaded presets for the merge interface, and the full-preset conversion entry points.
#include "preset_outputs.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "full.h"
#include "preset_chain.h"
#include "preset_props.h"
#include "scope.h"
#include "twogen.h"
#include "util.h"
#include "value_text.h"

namespace {

Preset *preset_at(vector *list, int i) { return static_cast<Preset *>(vector_elementat(list, i)); }

// Merged and converted presets may carry no file name; messages then show an empty one.
const char *name_of(const Preset *ptr) { return ptr->filename ? ptr->filename : ""; }

int write_text(Preset *ptr, FILE *out, const char *text)
{
    size_t len = text ? strlen(text) : 0;
    if (len && fwrite(text, 1, len, out) != len)
        return out_err(ptr->err, "Write error", 1);
    return 1;
}

} // namespace

int preset_printcsv_one(Preset *ptr, FILE *out)
{
    Value *programs = preset_get(ptr, "Loaded_Programs", 0);
    if (!programs)
        return 1;
    Value *freqs = preset_get(ptr, "Loaded_Frequencies", 0);
    if (!freqs)
        return out_errf(ptr->err, 0, "%s missing Loaded_Frequencies entries", name_of(ptr));
    int count = value_length(programs);
    if (count != value_length(freqs))
        return out_errf(ptr->err, 0,
                        "In %s, Loaded_Programs has %d entries, Loaded_Frequencies has %d entries",
                        name_of(ptr), count, value_length(freqs));
    // Whole texts, however long their lists; sized to the lines, so most are on the stack (a
    // chain writes the lines of every child).
    LineScratch name(programs), text(freqs);
    if (!name.data || !text.data)
        return out_oom(ptr->err);
    // "name",CUST,,"","list",,,180 CR LF, written in pieces under one lock of the stream:
    // formatting, or a lock for every piece, costs more than the texts on a chain of thousands.
    flockfile(out);
    Held<FILE, funlockfile> locked(out);
    for (int i = 0; i < count; i++) {
        const char *name_end = value_appendstringat(programs, i, name.data, name.end());
        std::string_view program(name.data, static_cast<size_t>(name_end - name.data));
        value_appendstringat(freqs, i, text.data, text.end());
        std::string_view list(rmdwell(text.data, text.data));
        const std::string_view pieces[] = {"\"", program, "\",CUST,,\"\",\"", list, "\",,,180\r\n"};
        for (std::string_view piece : pieces)
            if (fwrite_unlocked(piece.data(), 1, piece.size(), out) != piece.size())
                return out_err(ptr->err, "Write error", 1);
    }
    return 1;
}

int child_printcsv(Preset *ptr, FILE *out)
{
    for (int i = 0; i < preset_childrencount(ptr); i++)
        if (!preset_printcsv_one(preset_childat(ptr, i), out))
            return 0;
    return 1;
}

int preset_printcsv(Preset *ptr, FILE *out)
{
    // A child that failed makes the whole output fail: its lines are missing.
    if (preset_ischain(ptr) && !child_printcsv(ptr, out))
        return 0;
    return preset_printcsv_one(ptr, out);
}

namespace {

// "Repeat_Each_Program" without a message: INT64_MIN when it is invalid.
int64_t repeat_of(Preset *ptr)
{
    Value *value = preset_get(ptr, "Repeat_Each_Program", 1);
    if (!value)
        return 1;
    intmax_t repeat = value_getint(value);
    if (repeat == INTMAX_MIN || repeat > INT_MAX)
        return INT64_MIN;
    // Every program plays at least once.
    return std::max<int64_t>(repeat, 1);
}

} // namespace

int64_t preset_getrepeat(Preset *ptr)
{
    int64_t repeat = repeat_of(ptr);
    if (repeat == INT64_MIN)
        out_errf(ptr->err, 0, "Invalid program repeat in %s", name_of(ptr));
    return repeat;
}

int preset_freqlist_fits(Preset *ptr)
{
    for (int i = 0; i < preset_childrencount(ptr); i++)
        if (!preset_freqlist_fits(preset_childat(ptr, i)))
            return 0;
    if (preset_ischain(ptr))
        return 1;
    // An invalid repeat is reported when the line is written.
    int64_t repeat = repeat_of(ptr);
    Value *freqs = preset_get(ptr, "Loaded_Frequencies", 0);
    return repeat == INT64_MIN || !freqs || value_freqlist_fits(freqs, static_cast<int>(repeat));
}

int printchildfreq(Preset *ptr, FILE *out)
{
    int64_t repeat = preset_getrepeat(ptr);
    if (repeat == INT64_MIN)
        return 0;
    Value *freqs = preset_get(ptr, "Loaded_Frequencies", 0);
    // No programs: an empty line keeps one line per preset.
    if (!freqs)
        return write_text(ptr, out, "\r\n");
    // Checked with the same repeat by preset_freqlist_fits.
    return value_writefreqlist(freqs, static_cast<int>(repeat), out);
}

int preset_writefreqlist(Preset *ptr, FILE *out)
{
    if (!preset_ischain(ptr))
        return printchildfreq(ptr, out);
    int ok = 1;
    for (int i = 0; i < preset_childrencount(ptr); i++)
        if (!printchildfreq(preset_childat(ptr, i), out))
            ok = 0;
    return ok;
}

int preset_printfreqlist(Preset *ptr, FILE *out)
{
    return preset_freqlist_fits(ptr) && preset_writefreqlist(ptr, out);
}

void preset_printfield(Preset *ptr, const char *field, FILE *out)
{
    if (preset_ischain(ptr)) {
        for (int i = 0; i < preset_childrencount(ptr); i++)
            preset_printfield(preset_childat(ptr, i), field, out);
        return;
    }
    if (Value *value = preset_get(ptr, field, 1))
        value_printvalue(value, out);
    write_text(ptr, out, "\r\n");
}

vector *preset_getfreqs(Preset *ptr)
{
    int64_t repeat = preset_getrepeat(ptr);
    if (repeat == INT64_MIN)
        return nullptr;
    vector *freqs = preset_newlist(ptr);
    Value *value = preset_get(ptr, "Loaded_Frequencies", 0);
    if (!freqs || !value)
        return freqs;
    // Parsed through a copy of the record, so that the key's own parse cache (built once, for run
    // times) is neither used nor set here and either may come first.
    Value scratch = *value;
    scratch.freqlist = nullptr;
    scratch.kept = 1; // its entries are freed here, not by the manager
    int ok = 1;
    if (repeat > 1) {
        // Counted before the programs are repeated: a list that no output built from it could hold
        // (each entry takes at least a comma there) is never made.
        ok = value_getfreqs(&scratch, 1, nullptr);
        size_t entries =
            ok ? static_cast<size_t>(vector_length(scratch.freqlist)) * static_cast<size_t>(repeat)
               : 0;
        ok = ok && preset_record_fits(ptr->err, entries ? entries - 1 : 0, "Frequency list of %s",
                                      name_of(ptr));
        if (scratch.freqlist)
            vector_free(scratch.freqlist);
        scratch.freqlist = nullptr;
    }
    ok = ok && value_getfreqs(&scratch, static_cast<int>(repeat), freqs);
    if (scratch.freqlist)
        vector_free(scratch.freqlist);
    if (!ok) {
        vector_free(freqs);
        return nullptr;
    }
    return freqs;
}

int preset_twogen(Preset *ptr, vector *list, FILE *out)
{
    if (vector_length(list) < 2)
        return out_err(ptr->err, "Need 2 presets for a 2 generator preset.", 0);
    Preset *first = preset_at(list, 0), *second = preset_at(list, 1);
    Held<vector, vector_free> list1(preset_getfreqs(first));
    if (!list1)
        return 0;
    Held<vector, vector_free> list2(preset_getfreqs(second));
    if (!list2)
        return 0;
    Freq *zero = objman_freqforstr(ptr->objman, "0");
    if (!zero)
        return 0;
    Out *text = out_new();
    if (!text)
        return out_oom(ptr->err);
    int ok = freq_merge_list4(list1.get(), list2.get(), zero, text, name_of(first), name_of(second),
                              0, 0) >= 0 &&
             write_text(ptr, out, out_string(text));
    out_free(text);
    return ok;
}

int setdays(maptable *vars, int days, Out *err)
{
    void *start;
    if (!maptable_find(vars, "start", &start) || !start)
        return 1;
    intmax_t first = util_getint(static_cast<const char *>(start), nullptr);
    intmax_t last;
    // A start that is no number gives no end: the caller's text is left as it is.
    if (first == INTMAX_MIN ||
        __builtin_add_overflow(first, static_cast<intmax_t>(days) - 1, &last))
        return 1;
    char text[32];
    snprintf(text, sizeof text, "%jd", last);
    if (maptable_put(vars, "end", text) == MAPTABLE_FAILED)
        return out_oom(err);
    return 1;
}

int preset_convertfromfull(vector *list, const char *fullpreset1, const char *fullpreset2,
                           int startday)
{
    Preset *first = preset_at(list, 0);
    int convert = fullpreset2 != nullptr;
    Held<Full, full_free> one(full_new(fullpreset1, first->unique, convert, first->objman));
    if (!one)
        return 0;
    Held<Full, full_free> two(convert ? full_new(fullpreset2, first->unique, 1, first->objman)
                                      : nullptr);
    if (convert && !two)
        return 0;
    int days = std::max(full_days(one.get()), two ? full_days(two.get()) : 0);
    if (first->vars && !setdays(first->vars, days, first->err))
        return 0;
    Preset *converted = full_merge(one.get(), two.get(), startday);
    if (!converted)
        return 0;
    if (vector_append_element(list, converted) < 0)
        return out_oom(first->err);
    return 1;
}

int preset_chain(vector *list, const char *fullpreset1, int startday, FILE *out, maptable *prefs)
{
    Preset *first = preset_at(list, 0);
    Held<Full, full_free> fullp(full_new(fullpreset1, first->unique, 0, first->objman));
    return fullp && full_chain(fullp.get(), startday, out, first, prefs);
}
