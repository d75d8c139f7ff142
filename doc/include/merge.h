/*
 * The merge interface of libdoc, for batch programs: load preset files once, then merge them,
 * write their database lines, frequency lists or one field, build a two-generator list, or convert
 * full-preset descriptions into a preset or a chain of child presets.
 *
 * Every operation writes to the output chosen in merge_new (a file, or the standard output when
 * `outname` is null) after what earlier operations wrote. A named output is replaced safely: each
 * operation that succeeds makes everything written so far the file's whole content in one step
 * (links to it are kept, and so are its permissions), and one that fails leaves the file as the
 * operations before it left it. An output that is not a regular file (a terminal, a pipe) and an
 * output appended to are written where they are. A failure answers 0 (or null) and copies every
 * message written since merge_new into the caller's `errstr` (at most `errlen` - 1 bytes and a NUL;
 * nothing with an `errlen` of 0). A failed operation leaves the Merge usable; merge_free closes a
 * named output, and never the standard output.
 */
#ifndef DOC_MERGE_H
#define DOC_MERGE_H

#include "doc_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Merge Merge;
typedef struct maptable maptable;

/* The failure answer of maptable_put and maptable_get: (void *)-1, never a valid address. */
#define MAPTABLE_FAILED ((void *)-1)

/* A string map for template variables: it keeps its own copies of keys and values. Null when memory
 * runs out. */
DOC_API maptable *maptable_string_create(int size);
/* Stores a copy of `value` (null is kept as null) under a copy of `key`, freeing the copy it
 * replaces. Answers null, or MAPTABLE_FAILED when `map` or `key` is null or memory runs out (the
 * map is then unchanged). */
DOC_API void *maptable_put(maptable *map, const char *key, void *value);
/* The map's copy of the value under `key`, valid until it is replaced or the map is freed; null
 * when absent or stored as null; MAPTABLE_FAILED when `map` is null. */
DOC_API void *maptable_get(maptable *table, const char *key);
/* Frees the map and its copies; null is allowed. */
DOC_API void maptable_free(maptable *table);

/*
 * Loads the `argc` preset files, passing them `vars` (not owned; "template" names a notes template,
 * "start" the first day of a conversion) and looking base presets up in `basedir`, then opens the
 * output: added to with `append`, else replaced by what the operations write. Null on failure,
 * after copying the reason; the output is then left as it was (with `append`, created if missing).
 */
DOC_API Merge *merge_new(const char *outname, int argc, const char *const *argv, int append,
                         maptable *vars, char *errstr, int errlen, const char *basedir);
DOC_API void merge_free(Merge *merge);

/* Merges every loaded preset into the first and writes it. */
DOC_API int merge_mergepresets(Merge *merge);
/* One database line per program of each preset. */
DOC_API int merge_makecsv(Merge *merge);
/* One frequency list line per preset (per child of a chain). */
DOC_API int merge_makefreqlist(Merge *merge);
/* One line per preset with the value of `label`; an empty line where a preset lacks it. 0 only when
 * the output cannot be written. */
DOC_API int merge_mergeprintfield(Merge *merge, const char *label);
/* The two-generator list of exactly two presets, as bare text. */
DOC_API int merge_twogen(Merge *merge);
/* Converts one or two descriptions (`fullpreset2` may be null), days numbered from `startday`,
 * appends the result to the one loaded preset and writes their merge. */
DOC_API int merge_convert_full_preset(Merge *merge, const char *fullpreset1,
                                      const char *fullpreset2, int startday);
/* Writes the child presets of a chain built from a description on the one loaded preset; the
 * preferences file (may be null) names a base preset per set. */
DOC_API int merge_chain(Merge *merge, const char *fullpreset1, int startday,
                        const char *prefs_file);

#ifdef __cplusplus
}
#endif

#endif
