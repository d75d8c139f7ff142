// The exhaustion hook the allocation wrappers call (xmalloc.h).
#include "xmalloc.h"

// The library never ends the process: exhaustion is reported by the callers' results instead.
void fatal(const char *s, int code)
{
    (void)s;
    (void)code;
}
