// Allocation wrappers: every one answers null when memory is exhausted and never ends the process.
#ifndef DOC_XMALLOC_H
#define DOC_XMALLOC_H

#include <cstddef>

void *xmalloc(size_t size);
void *xrealloc(void *ptr, size_t size);
void *xcalloc(size_t number, size_t size);
char *xstrdup(const char *str);
char *xstrndup(const char *str, size_t len);
void xfree(void *ptr);

// The exhaustion hook: told the message and error number, it does nothing and returns.
void fatal(const char *s, int code);

#ifdef DOC_TESTING
// Test seam: the n-th allocation from now (1 = the next one) fails; 0 turns failures off.
void xmalloc_fail_at(long n);
// Allocations made since the counter was last reset.
long xmalloc_count(void);
void xmalloc_reset_count(void);
#endif

#endif
