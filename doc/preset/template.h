// A small template engine: text with `$(name)` references filled from a map of variables, and its
// use to regenerate a preset's notes when the preset is written.
#ifndef DOC_TEMPLATE_H
#define DOC_TEMPLATE_H

#include <cstdio>

#include "maptable.h"
#include "out.h"
#include "preset.h"

// Room for a variable name and its NUL; a longer name is not a reference.
constexpr int TEMPLATE_NAMESIZE = 1023;

struct Template {
    maptable *variables; // name -> value text; not owned
    char prefix[3];      // the two characters that open a reference
    char suffix;         // the character that closes it
};

// Called for a reference whose variable is not in the map; answers 0 to fail the expansion.
typedef int (*template_proc)(char *token, FILE *out, void *data);

// A template over `variables` with the delimiters "$(" and ')'; null when memory is exhausted.
Template *template_create(maptable *variables);
// Exactly three characters: prefix, prefix, suffix ("{{}"). Anything else changes nothing.
void template_setdelimiter(Template *templ, const char *delimiter);
void template_free(Template *templ);

// The first occurrence of `needle` in the `length` bytes at `hay`, never reading past them.
const char *template_strnstr(const char *hay, int length, const char *needle);
// The next reference in the `length` bytes at `cur`: answers where it starts, copies its name into
// `name` (TEMPLATE_NAMESIZE bytes) and its whole length into `*toklen`; null when none is left.
const char *template_findtoken(const Template *templ, const char *cur, int length, char *name,
                               int *toklen);

// Expands the `length` bytes at `cur` into `out`, with a NUL byte after them when asked.
// A variable not in the map expands to nothing. Answers 1, or 0 when `out` cannot grow.
int template_writestring(Template *templ, const char *cur, int length, Out *out,
                         int template_appendNull);
// The same into a file; a missing variable goes to `proc` when one is given. A short write fails.
int template_writeasyncdata(Template *templ, const char *cur, int length, FILE *out,
                            template_proc proc, void *data);

// The preset's template file (copied into the manager's strings; null or "" for none). Answers 1,
// or 0 with "Out of memory".
int preset_settemplate(Preset *ptr, const char *templatestr);
// The preset's variables (a string map: it keeps its own copies of the values put in); a
// "template" variable also becomes the preset's template file.
void preset_setvars(Preset *ptr, maptable *vars);

// Appends the file `name` to the buffer `*outptr`, creating the buffer when there is none.
// A null or empty name is no template: success with nothing read.
int gettemplate(Preset *ptr, Out **outptr, const char *name);
// Replaces the preset's notes by its template expanded over its variables, the variable
// "Preset_Notes" holding the notes it had. With no template there is nothing to do.
int maketemplate(Preset *ptr);

#endif
