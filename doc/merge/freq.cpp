// The entry record's life, its small accessors, and the object manager's entry cache.
#include "freq.h"

#include <cstring>

#include "xmalloc.h"

void freq_free(Freq *freq) { xfree(freq); }

Freq *freq_copy(const Freq *freq)
{
    Freq *copy = static_cast<Freq *>(xmalloc(sizeof(Freq)));
    if (!copy) {
        if (freq->err)
            out_oom(freq->err);
        return nullptr;
    }
    memcpy(copy, freq, sizeof(Freq));
    return copy;
}

void freq_setwave(Freq *freq, int64_t wave) { freq->wave = wave == 0 ? FREQ_UNSET : wave; }

void freq_setfirst(Freq *freq) { freq->firstofset = 1; }

int freq_is_sweep(const Freq *freq) { return freq->last != nullptr; }

int64_t freq_dwell(const Freq *freq) { return freq->dwell; }

void freq_fix_dwell(Freq *freq) { freq->dwell = make_mutiple_180(freq->dwell); }

Freq *objman_freqforstr(ObjMan *objman, const char *str)
{
    if (!objman)
        return nullptr;
    if (!str)
        str = "";
    void *cached;
    if (maptable_find(objman->freqs, str, &cached))
        return static_cast<Freq *>(cached);

    // Each step below reports its own failure, so one failure leaves exactly one message.
    // Failed texts are not cached: asking again parses (and reports) again.
    char *key = objman_add_string(objman, str);
    if (!key)
        return nullptr;
    Out *err = objman_err(objman);
    Freq *freq = freq_new(key, FREQ_DEFAULT_DWELL, objman_uniq(objman), err);
    if (!freq)
        return nullptr;
    if (maptable_put(objman->freqs, key, freq) == MAPTABLE_FAILED) {
        freq_free(freq);
        out_oom(err);
        return nullptr;
    }
    return freq;
}
