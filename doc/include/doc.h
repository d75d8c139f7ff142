/*
 * The document interface of libdoc: one chain preset opened for editing, with a complete undo
 * history, access to every setting over a selection of children, structural edits and the
 * clipboard text. Plain C types only; strings answered belong to the document.
 *
 * Selections are arrays of child indices in ascending order with their length; an empty selection
 * is a null array and a length of 0. One out of order or with repeats is taken as the sorted set of
 * its indices (the clipboard text alone follows the order given); an index outside the chain makes
 * a delete or a setting fail whole, and a move ignores it. Insertion positions: -1 appends, any
 * other value is the index before which new children go, a value past the end appends. Error texts
 * are copied into caller buffers (`err`, `errlen`).
 */
#ifndef DOC_DOC_H
#define DOC_DOC_H

#include <stdio.h>

#include "doc_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Doc Doc;
typedef struct DocEnum DocEnum;

DOC_API Doc *doc_new(const char *basedir);
DOC_API void doc_free(Doc *doc);

DOC_API int doc_openfile(Doc *doc, const char *filename, char *err, int errlen, const int *list,
                         int length);
/* Saves the chain by replacing the file whole, in one step: links to it are kept, and so are its
 * permissions. A chain the library could not read back (no children, an empty first or last child)
 * is refused, and the old file stays. */
DOC_API int doc_save(Doc *doc, char *err, int errlen, const int *list, int len);
DOC_API int doc_saveas(Doc *doc, const char *filename, char *err, int errlen, const int *list,
                       int len);
DOC_API const char *doc_filename(Doc *doc);
DOC_API const char *doc_lasterror(Doc *doc);

/* The selection and edited flag recorded with the current state, or null when it has none. */
DOC_API const int *doc_appstate(Doc *doc, int *edited, int *selcount, int *undo, int *redo);
DOC_API void doc_print_appstate(Doc *doc, FILE *out);
DOC_API int doc_canundo(Doc *doc);
DOC_API int doc_undo(Doc *doc, const int *list, int len);
DOC_API int doc_canredo(Doc *doc);
DOC_API int doc_redo(Doc *doc);

/*
 * Every setting X has four functions: doc_X reads the current preset, doc_Xat child i,
 * doc_Xchildren the value shared by a selection (else a marker: INT_MIN, a quiet NaN or null),
 * and doc_setX writes the value into the selected children as one undoable step.
 */
/* The lists as written: the formatter would stagger them. */
/* clang-format off */
#define DOC_FLOAT_PROPERTIES(P)                                                                    \
    P(amplitude) P(amplitude2) P(duty) P(dwellmultiplier) P(frequencymultiplier) P(gate)           \
    P(out1fixedhz) P(out2constant) P(out2factor) P(phase1) P(phase2) P(ramp) P(runfor)            \
    P(shadowconstant) P(shadowfactor) P(spacerfreq) P(wobble_amp_percent) P(wobble_freq_percent)

#define DOC_INT_PROPERTIES(P)                                                                      \
    P(applydisintegrative) P(freqmax1) P(freqmax2) P(freqmin1) P(freqmin2) P(gate1) P(gate2)       \
    P(lock) P(modulate) P(offset1) P(offset2) P(out1fixed) P(out2follow) P(out2subtract)           \
    P(ramp1) P(ramp2) P(reduce) P(reducelimit) P(removeduplicate) P(repeatsequence) P(shadowgen)  \
    P(spacercheck) P(spacerdwell) P(stopwhencomplete) P(swapfreqamp) P(swapwaveformtime)           \
    P(wobble_amp_steps) P(wobble_freq_steps)

#define DOC_STRING_PROPERTIES(P)                                                                   \
    P(comment) P(harmonictype) P(name) P(runfrom) P(runto) P(sortfrequencies) P(wobble_amp)       \
    P(wobble_freq) P(wobble_harm)
/* clang-format on */

#define DOC_DECLARE_FLOAT(X)                                                                       \
    DOC_API double doc_##X(Doc *doc);                                                              \
    DOC_API double doc_##X##at(Doc *doc, int i);                                                   \
    DOC_API double doc_##X##children(Doc *doc, const int *list, int len);                          \
    DOC_API int doc_set##X(Doc *doc, double value, const int *list, int len);
#define DOC_DECLARE_INT(X)                                                                         \
    DOC_API int doc_##X(Doc *doc);                                                                 \
    DOC_API int doc_##X##at(Doc *doc, int i);                                                      \
    DOC_API int doc_##X##children(Doc *doc, const int *list, int len);                             \
    DOC_API int doc_set##X(Doc *doc, int value, const int *list, int len);
#define DOC_DECLARE_STRING(X)                                                                      \
    DOC_API const char *doc_##X(Doc *doc);                                                         \
    DOC_API const char *doc_##X##at(Doc *doc, int i);                                              \
    DOC_API const char *doc_##X##children(Doc *doc, const int *list, int len);                     \
    DOC_API int doc_set##X(Doc *doc, const char *value, const int *list, int len);

DOC_FLOAT_PROPERTIES(DOC_DECLARE_FLOAT)
DOC_INT_PROPERTIES(DOC_DECLARE_INT)
DOC_STRING_PROPERTIES(DOC_DECLARE_STRING)

/* Every setting at once, each field named as its setting. */
#define DOC_FIELD_FLOAT(X) double X;
#define DOC_FIELD_INT(X) int X;
#define DOC_FIELD_STRING(X) const char *X;
typedef struct DocSettings {
    DOC_FLOAT_PROPERTIES(DOC_FIELD_FLOAT)
    DOC_INT_PROPERTIES(DOC_FIELD_INT)
    DOC_STRING_PROPERTIES(DOC_FIELD_STRING)
} DocSettings;
/* Fills `out` with what doc_Xchildren answers for every setting X, reading each child of the
 * selection once instead of once per setting, which keeps a big selection's reads in the cache.
 * `size` is sizeof(DocSettings) as the caller knows it: fields past it are left alone. 1, or 0
 * (every field its marker) when the selection names no child of a chain. */
DOC_API int doc_settingschildren(Doc *doc, const int *list, int len, DocSettings *out, size_t size);

DOC_API const char *doc_time(Doc *doc);
DOC_API const char *doc_timeat(Doc *doc, int i);
DOC_API const char *doc_timechildren(Doc *doc, const int *list, int len);
DOC_API int doc_runtime(Doc *doc);
/* Seconds that child i runs in one pass of the chain (a single preset: the preset itself), without
 * the chain's repeat count; -1 when it runs forever, or when there is no child i. */
DOC_API int doc_runtimeat(Doc *doc, int i);
/* Writes the run-time text into `str` (1024 bytes) and answers it; null for an empty document. */
DOC_API char *doc_runtimestr(Doc *doc, char *str);
DOC_API int doc_repeatchain(Doc *doc);
DOC_API int doc_setrepeatchain(Doc *doc, int repeatchain, const int *list, int len);

DOC_API int doc_childrencount(Doc *doc);
DOC_API int doc_deletechildren(Doc *doc, const int *list, int len);
DOC_API int doc_move_up(Doc *doc, const int *list, int len);
DOC_API int doc_move_down(Doc *doc, const int *list, int len);
/* Moves the listed children, in their order, before child `pos` (-1 or the number of children: to
 * the end) as one undoable step; a position inside the listed block keeps the block together there.
 * The list is taken as the sorted set of its indices. Answers 1 when the children stand there, also
 * when they stood there already (no new state then); 0 for an empty document, or with the reason
 * in doc_lasterror for an index outside the chain (a single preset has no children to move) or a
 * position outside -1 to the number of children, leaving the chain and its history as they were. */
DOC_API int doc_movechildren(Doc *doc, const int *list, int len, int pos);
DOC_API int doc_importfiles(Doc *doc, const char *const *files, int filelen, int pos, char *err,
                            int errlen, const int *list, int len, int before, int *added);
DOC_API int doc_import(Doc *doc, const char *filename, int pos, char *err, int errlen,
                       const int *list, int len, int before);
DOC_API int doc_paste(Doc *doc, const char *preset_text, int pos, char *err, int errlen,
                      const int *sellist, int listlen);
/* Hands the clipboard text of the listed children to `proc`, valid only during the call. */
DOC_API int doc_getcopydata(Doc *doc, const int *list, int len,
                            void (*proc)(void *context, const char *text), void *context);

DOC_API DocEnum *doc_enum_names(Doc *doc);
DOC_API const char *enum_next(DocEnum *e);
DOC_API void enum_free(DocEnum *e);

#ifdef __cplusplus
}
#endif

#endif
