// The string interner: equal texts share one stored copy, so text equality becomes address equality.
#ifndef DOC_UNIQ_H
#define DOC_UNIQ_H

#include "maptable.h"
#include "vector.h"

struct Uniq {
    vector *strings;
    maptable *unique;
};

Uniq *uniq_new(void);
char *uniq_string(Uniq *uniq, const char *str);
void uniq_free(Uniq *uniq);

#endif
