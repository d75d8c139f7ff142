// String copies on top of xmalloc, so that they share the test seam and answer null on exhaustion.
#include "xmalloc.h"

#include <cstring>

char *xstrdup(const char *str)
{
    if (!str)
        return nullptr;
    size_t len = strlen(str);
    char *p = static_cast<char *>(xmalloc(len + 1));
    if (p)
        memcpy(p, str, len + 1);
    return p;
}

// Always `len` + 1 bytes: a shorter source is padded with zero bytes.
char *xstrndup(const char *str, size_t len)
{
    char *p = static_cast<char *>(xmalloc(len + 1));
    if (!p)
        return nullptr;
    size_t have = str ? strnlen(str, len) : 0;
    if (have)
        memcpy(p, str, have);
    memset(p + have, 0, len + 1 - have);
    return p;
}
