// Allocation wrappers. Every allocation of the library passes through `checked_alloc`, so the test
// seam can make any one of them fail and prove that exhaustion is handled where it happens.
#include "xmalloc.h"

#include <cstdlib>

namespace {

#ifdef DOC_TESTING
long alloc_count = 0;
long fail_countdown = 0;

// Counts the allocation and answers whether the seam wants it to fail.
bool seam_fails()
{
    alloc_count++;
    if (fail_countdown > 0 && --fail_countdown == 0)
        return true;
    return false;
}
#else
constexpr bool seam_fails() { return false; }
#endif

// Allocates (ptr null) or reallocates; on failure the old block is left untouched.
void *checked_alloc(void *ptr, size_t size)
{
    void *p = seam_fails() ? nullptr : (ptr ? realloc(ptr, size ? size : 1) : malloc(size));
    if (!p && size != 0)
        fatal("Virtual memory exhausted", 12);
    return p;
}

} // namespace

#ifdef DOC_TESTING
void xmalloc_fail_at(long n) { fail_countdown = n > 0 ? n : 0; }

long xmalloc_count(void) { return alloc_count; }

void xmalloc_reset_count(void) { alloc_count = 0; }
#endif

void *xmalloc(size_t size) { return checked_alloc(nullptr, size); }

// A zero size keeps the block alive (realloc(p, 0) would free it and answer null, which a caller
// could not tell from exhaustion).
void *xrealloc(void *ptr, size_t size) { return checked_alloc(ptr, size); }

void xfree(void *ptr) { free(ptr); }
