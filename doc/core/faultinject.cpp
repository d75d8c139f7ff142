// Counters behind the save seam; nothing here exists in release builds.
#include "faultinject.h"

#ifdef DOC_TESTING
#include <cerrno>

namespace {
long counts[FAULT_KINDS];
long countdown[FAULT_KINDS];
} // namespace

int fault_hit(FaultKind kind)
{
    counts[kind]++;
    if (countdown[kind] > 0 && --countdown[kind] == 0) {
        errno = EIO;
        return 1;
    }
    return 0;
}

void fault_fail_at(FaultKind kind, long n) { countdown[kind] = n > 0 ? n : 0; }

long fault_count(FaultKind kind) { return counts[kind]; }

void fault_reset(void)
{
    for (int i = 0; i < FAULT_KINDS; i++)
        counts[i] = countdown[i] = 0;
}
#endif
