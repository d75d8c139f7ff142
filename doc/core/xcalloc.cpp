// Zeroed allocation on top of xmalloc: it shares the test seam and answers null on exhaustion.
#include "xmalloc.h"

#include <cstdint>
#include <cstring>

void *xcalloc(size_t number, size_t size)
{
    // An overflowing product would hand out a block smaller than asked for.
    if (size != 0 && number > SIZE_MAX / size) {
        fatal("Virtual memory exhausted", 12);
        return nullptr;
    }
    void *p = xmalloc(number * size);
    if (p)
        memset(p, 0, number * size);
    return p;
}
