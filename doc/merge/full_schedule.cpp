// Scheduling the sets of a description into days of 24 hours, and filling each piece of a day with
// the entries it plays.
#include <cmath>

#include "full.h"
#include "util.h"

namespace {

constexpr long double DAY_HOURS = 24;

vector *days_of(Full *fullp) { return fullp->daysets.days; }

Day *day_at(Full *fullp, int d) { return static_cast<Day *>(vector_elementat(days_of(fullp), d)); }

long double mod24(long double hours)
{
    return util_round(hours - DAY_HOURS * floorl(hours / DAY_HOURS));
}

int new_day(Full *fullp)
{
    Day day{};
    day.daysets = vector_init(sizeof(DaySet), 0);
    if (!day.daysets || vector_append_element(days_of(fullp), &day) < 0) {
        vector_free(day.daysets);
        return out_oom(fullp->err);
    }
    return 1;
}

// A piece of `hours` of the set at the end of the last day.
int add_piece(Full *fullp, Set *set, long double hours)
{
    Day *day = day_at(fullp, vector_length(days_of(fullp)) - 1);
    DaySet piece{set, hours, 0, nullptr};
    return vector_append_element(day->daysets, &piece) < 0 ? out_oom(fullp->err) : 1;
}

int add_day(Full *fullp, Set *set, long double hours)
{
    return new_day(fullp) && add_piece(fullp, set, hours);
}

// Whole days of the set from a fresh day on; answers through `*used` the hours of the last day.
int add_days(Full *fullp, Set *set, long double hours, long double *used)
{
    for (long double whole = floorl(hours / DAY_HOURS); whole >= 1; whole--)
        if (!add_day(fullp, set, DAY_HOURS))
            return 0;
    *used = mod24(hours);
    if (*used == 0)
        return 1;
    if (!add_day(fullp, set, *used))
        return 0;
    // A remainder that rounds up to a whole day leaves that day full.
    if (*used >= DAY_HOURS)
        *used = 0;
    return 1;
}

// Sets packed end to end; `used` is the hours taken in the last day, 0 when it is full.
int schedule_runfor(Full *fullp)
{
    long double used = 0;
    for (int i = 0; i < vector_length(fullp->sets); i++) {
        Set *set = static_cast<Set *>(vector_elementat(fullp->sets, i));
        long double hours = set->duration;
        if (used == 0) {
            if (!add_days(fullp, set, hours, &used))
                return 0;
            continue;
        }
        // Rounded like the day remainders, so that sums such as 23.9 + 0.1 close the day
        // instead of leaving a sliver of a piece behind.
        long double filled = util_round(used + hours);
        if (filled <= DAY_HOURS) {
            if (!add_piece(fullp, set, hours))
                return 0;
            used = filled == DAY_HOURS ? 0 : filled;
            continue;
        }
        long double head = DAY_HOURS - used;
        if (!add_piece(fullp, set, head) || !add_days(fullp, set, hours - head, &used))
            return 0;
    }
    return 1;
}

int schedule_repeat(Full *fullp)
{
    for (int i = 0; i < vector_length(fullp->sets); i++) {
        Set *set = static_cast<Set *>(vector_elementat(fullp->sets, i));
        if (!add_day(fullp, set, set->duration))
            return 0;
    }
    return 1;
}

int append_times(Full *fullp, vector *to, const vector *from, int64_t times)
{
    for (int64_t t = 0; t < times; t++)
        if (appendvector(to, from) < 0)
            return out_oom(fullp->err);
    return 1;
}

int append_zeros(Full *fullp, vector *to, int64_t count)
{
    for (int64_t i = 0; i < count; i++)
        if (vector_append_element(to, fullp->zero) < 0)
            return out_oom(fullp->err);
    return 1;
}

// Run-for mode plays the passes that fit and zero entries for the rest; repeat mode stretches
// the passes over the whole piece and closes it with a zero entry.
int fill_piece(Full *fullp, DaySet *piece, bool runfor)
{
    if (!(piece->freqlist = vector_pointer_init(0)))
        return out_oom(fullp->err);
    const vector *pass = piece->set->freqlist;
    int64_t dwell = set_dwell(piece->set);
    int64_t seconds = static_cast<int64_t>(util_round(piece->duration * 3600));
    int64_t count = seconds / dwell;
    int64_t remain = seconds % dwell;
    int64_t closing = runfor ? 0 : 1;
    if (count == 0) {
        // One pass is longer than the piece: its dwells are shortened to fit.
        piece->dwellmult = static_cast<long double>(seconds) / dwell;
        return append_times(fullp, piece->freqlist, pass, 1) &&
               append_zeros(fullp, piece->freqlist, closing);
    }
    if (!runfor && remain >= FREQ_DEFAULT_DWELL) {
        piece->dwellmult =
            static_cast<long double>(seconds) / (static_cast<long double>(dwell) * count);
        remain = 0;
    }
    return append_times(fullp, piece->freqlist, pass, count) &&
           append_zeros(fullp, piece->freqlist, remain / FREQ_DEFAULT_DWELL + closing);
}

int fill_day(Full *fullp, Day *day, bool runfor)
{
    if (!(day->dayfreqs = vector_pointer_init(0)))
        return out_oom(fullp->err);
    for (int p = 0; p < vector_length(day->daysets); p++) {
        DaySet *piece = static_cast<DaySet *>(vector_elementat(day->daysets, p));
        if (!fill_piece(fullp, piece, runfor))
            return 0;
        if (appendvector(day->dayfreqs, piece->freqlist) < 0)
            return out_oom(fullp->err);
    }
    return 1;
}

} // namespace

int full_schedule(Full *fullp)
{
    bool runfor = full_userunfor(fullp);
    if (!(runfor ? schedule_runfor(fullp) : schedule_repeat(fullp)))
        return 0;
    for (int d = 0; d < vector_length(days_of(fullp)); d++)
        if (!fill_day(fullp, day_at(fullp, d), runfor))
            return 0;
    return 1;
}

int full_days(Full *fullp)
{
    long double hours = 0;
    for (int i = 0; i < vector_length(fullp->sets); i++)
        hours += static_cast<Set *>(vector_elementat(fullp->sets, i))->duration;
    // Rounded as the schedule is, so both agree on a sum that lands on a day boundary.
    return static_cast<int>(ceill(util_round(hours) / DAY_HOURS));
}
