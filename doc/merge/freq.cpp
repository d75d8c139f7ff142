#include "freq.h"

#include "xmalloc.h"

void freq_free(Freq *freq)
{
    xfree(freq);
}
