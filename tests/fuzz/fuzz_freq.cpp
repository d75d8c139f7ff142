// Frequency entries: any text parses or fails with a message; a parsed entry prints a canonical
// text that parses back to the same entry, and the dwell arithmetic never overflows.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "freq.h"
#include "fuzz_common.h"

namespace {

std::string print(const Freq *f, int force, long double mult = 0)
{
    char buf[FREQ_BUFSIZE];
    freq_append_mult(f, buf, buf + sizeof buf, force, mult);
    FUZZ_CHECK(strlen(buf) < sizeof buf);
    return buf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzManager m;
    std::string text((const char *)data, size);
    const char *entry = text.c_str(); // an entry ends at its first NUL, as in any C string
    Out *err = objman_err(m.objman);

    Freq *f = objman_freqforstr(m.objman, entry);
    // The run time's scan of plain entries must read exactly what the parser reads.
    int64_t plain;
    if (freq_plain_dwell(entry, &plain))
        FUZZ_CHECK(f && f->dwell == plain, std::string("plain dwell of ") + entry);
    if (!f) {
        FUZZ_CHECK(out_string(err)[0] != '\0');
        return 0;
    }
    FUZZ_CHECK(objman_freqforstr(m.objman, entry) == f); // cached, not parsed again
    FUZZ_CHECK(f->first);

    std::string canonical = print(f, 0);
    // Texts cut at the buffer are not whole entries any more.
    if (canonical.size() < FREQ_BUFSIZE - 64) {
        Freq *back = freq_new(canonical.c_str(), FREQ_DEFAULT_DWELL, objman_uniq(m.objman), err);
        FUZZ_CHECK(back, out_string(err) + std::string(" <- ") + canonical);
        FUZZ_CHECK(print(back, 0) == canonical, canonical + " -> " + print(back, 0));
        FUZZ_CHECK(back->dwell == f->dwell && back->wave == f->wave && back->gate == f->gate &&
                   back->duty == f->duty && freq_is_sweep(back) == freq_is_sweep(f));
        freq_free(back);
    }
    print(f, 1);
    for (long double mult : {0.5L, 1.5L, 1e30L, -3.0L})
        print(f, 0, mult);

    // Expansion works on a private copy, as the conversions do.
    Freq *copy = freq_copy(f);
    FUZZ_CHECK(copy);
    char buf[FREQ_BUFSIZE], key[FREQ_BUFSIZE];
    int count = freq_appendnodwell(copy, buf, buf + sizeof buf, key);
    if (count > 0)
        FUZZ_CHECK(strncmp(buf, key, strlen(key)) == 0 && copy->dwell == FREQ_DEFAULT_DWELL);
    freq_fix_dwell(copy);
    FUZZ_CHECK(copy->dwell % FREQ_DEFAULT_DWELL == 0);
    freq_free(copy);

    int64_t dwell = freq_dwell(f);
    int64_t mult = make_mutiple_180(dwell);
    FUZZ_CHECK(mult % FREQ_DEFAULT_DWELL == 0);
    if (dwell > 0 && dwell < (int64_t(1) << 52)) // computed in double precision
        FUZZ_CHECK(mult >= dwell && mult - dwell < FREQ_DEFAULT_DWELL);
    calcdwell(dwell, 1e300L);
    checkdwell(dwell, -1e300L);
    for (int steps : {1, 3, 0})
        (void)freq_get_incr(f, steps);
    (void)light_getld(f->first);
    return 0;
}
