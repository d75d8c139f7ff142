// Number parsing, rounding, string splitting and enumeration helpers.
#ifndef DOC_UTIL_H
#define DOC_UTIL_H

#include <cstdint>
#include <locale.h>

#include "maptable.h"
#include "vector.h"

intmax_t util_getint(const char *str, const char **end);
long double util_getld(const char *str);
long double util_round(long double val);

// The "C" locale, so numbers always read and print with a decimal point; null if unavailable.
locale_t util_c_locale(void);

vector *split(const char *str, char ch);
char *join(const vector *list, const char *sep);
char *chomp(char *s);

typedef int (*enumproc)(void *context, void *element, int index);
typedef int (*enumproc2)(void *context, void *e1, void *e2, int index);

int appendvector(vector *to, const vector *from);
int enumeratevector(const vector *list, enumproc func, void *context);
int enumeratevectors(const vector *list1, const vector *list2, enumproc2 func, void *context);
int vectorfree(vector *list, enumproc func, void *context);
void maptablefree(maptable *table, maptable_enumproc proc, void *context);

#endif
