// Run-time calculation and rendering.
#include "preset_runtime.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "freq.h"
#include "preset_chain.h"
#include "preset_props.h"
#include "util.h"
#include "value_text.h"

namespace {

// Whole seconds of a computed time: cut towards zero, a negative or unreadable time counts as none,
// and a time beyond 64 bits is the largest one.
int64_t to_seconds(long double t)
{
    if (std::isnan(t) || t <= 0)
        return 0;
    if (t >= 9223372036854775807.0L)
        return INT64_MAX;
    return static_cast<int64_t>(t);
}

int64_t add_seconds(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

int64_t mul_seconds(int64_t a, int64_t b)
{
    return b != 0 && a > INT64_MAX / b ? INT64_MAX : a * b;
}

int narrow(int64_t t) { return t > INT_MAX ? INT_MAX : static_cast<int>(t); }

} // namespace

int64_t preset_dwell64(Preset *ptr)
{
    if (ptr->dwell)
        return ptr->dwell;
    Value *freqs = preset_get(ptr, "Loaded_Frequencies", 1);
    if (!freqs)
        return ptr->dwell = -1;
    // Summed in long double: its 64-bit mantissa holds any sum of entry dwells that fits 64 bits.
    long double sum = 0;
    int entries = 0;
    if (!value_sumdwells(freqs, &sum, &entries))
        return -1; // not cached: a later request uses the entries parsed before the failure
    long double mult = preset_dwellmultiplier(ptr);
    int seq = preset_repeatsequence(ptr);
    long double spacer = preset_spacercheck(ptr) ? preset_spacerdwell(ptr) : 0;
    long double t = sum * mult + entries * spacer;
    t *= preset_repeatfrequency(ptr);
    t *= preset_repeatprogram(ptr);
    t *= seq == 0 ? 1 : seq;
    return ptr->dwell = to_seconds(util_round(t));
}

int preset_dwell(Preset *ptr) { return narrow(preset_dwell64(ptr)); }

int64_t preset_internal_runtime64(Preset *ptr)
{
    long double runfor = preset_runfor(ptr);
    if (runfor > 0)
        return to_seconds(util_round(runfor * 3600));
    if (preset_repeatsequence(ptr) == 0)
        return -1;
    return preset_dwell64(ptr);
}

int preset_internal_runtime(Preset *ptr) { return narrow(preset_internal_runtime64(ptr)); }

int64_t preset_runtime64(Preset *ptr)
{
    if (ptr->childruntime)
        return ptr->childruntime;
    if (!preset_ischain(ptr))
        return ptr->childruntime = preset_internal_runtime64(ptr);
    int64_t total = 0;
    // Each child keeps its own time too: a list of the children asks for it next.
    for (int i = 0; i < preset_childrencount(ptr); i++) {
        int64_t child = preset_runtime64(static_cast<Preset *>(vector_elementat(ptr->children, i)));
        if (child < 0) {
            total = -1;
            break;
        }
        total = add_seconds(total, child);
    }
    return ptr->childruntime = total;
}

int preset_runtime(Preset *ptr) { return narrow(preset_runtime64(ptr)); }

char *preset_calcruntimestr64(Preset *ptr, int64_t runtime, const char *forever, char *str)
{
    char prefix[100] = "";
    bool needprefix = true;
    // A single preset that repeats forever shows the marker and the time of one pass.
    if (runtime < 0 && !preset_ischain(ptr)) {
        runtime = preset_dwell64(ptr);
        snprintf(prefix, sizeof prefix, "%s", forever);
        needprefix = false;
    }
    if (runtime < 0) {
        snprintf(str, PRESET_TIMEBUF, "forever");
        return str;
    }
    if (needprefix) {
        // A negative count is no count at all: the chain runs once.
        int repeat = preset_repeatchain(ptr);
        if (repeat == 0)
            snprintf(prefix, sizeof prefix, "%s", forever);
        else if (repeat > 1)
            runtime = mul_seconds(runtime, repeat);
    }
    size_t len = strlen(prefix);
    if (len > 0 && len < sizeof prefix - 1)
        strcpy(prefix + len, " ");
    long long days = runtime / 86400;
    int hours = static_cast<int>(runtime % 86400 / 3600);
    int minutes = static_cast<int>(runtime % 3600 / 60);
    int seconds = static_cast<int>(runtime % 60);
    if (days == 0)
        snprintf(str, PRESET_TIMEBUF, "%s%.2d:%.2d:%.2d", prefix, hours, minutes, seconds);
    else
        snprintf(str, PRESET_TIMEBUF, "%s%lld %s %.2d:%.2d:%.2d", prefix, days,
                 days == 1 ? "day" : "days", hours, minutes, seconds);
    return str;
}

char *preset_calcruntimestr(Preset *ptr, int runtime, const char *forever, char *str)
{
    return preset_calcruntimestr64(ptr, runtime, forever, str);
}

char *preset_runtimestr(Preset *ptr, char *str)
{
    return preset_calcruntimestr64(ptr, preset_runtime64(ptr), "forever ", str);
}

namespace {

char *intern_time(Preset *ptr, int64_t runtime)
{
    char str[PRESET_TIMEBUF];
    return objman_add_string(ptr->objman, preset_calcruntimestr64(ptr, runtime, "", str));
}

} // namespace

char *preset_time(Preset *ptr) { return intern_time(ptr, preset_runtime64(ptr)); }

char *preset_timechildren(Preset *ptr, const int *list, int len)
{
    int64_t total = 0;
    for (int i = 0; i < len && total >= 0; i++) {
        Preset *child = nullptr;
        if (preset_ischain(ptr)) {
            if (list[i] >= 0 && list[i] < preset_childrencount(ptr))
                child = static_cast<Preset *>(vector_elementat(ptr->children, list[i]));
        } else if (list[i] == 0) {
            child = ptr;
        }
        if (!child)
            continue; // not a child of this preset
        int64_t t = preset_runtime64(child);
        total = t < 0 ? -1 : add_seconds(total, t);
    }
    return intern_time(ptr, total);
}
