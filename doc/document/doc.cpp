// The document: its history of complete presets, the state recorded when a state is left, opening,
// saving, undo and redo.
#include "doc_internal.h"

#include <cstdio>
#include <cstring>

#include "preset_share.h"
#include "xmalloc.h"

namespace {

// Finds the state recorded for a preset. The map is keyed by the preset's address, not by text
// (see doc_new), so only the very same preset matches. A null preset, or one never left, gives
// null.
AppState *appstate_of(Doc *doc, Preset *preset)
{
    void *found;
    return preset && maptable_find(doc->map, reinterpret_cast<const char *>(preset), &found)
               ? static_cast<AppState *>(found)
               : nullptr;
}

// Used when presets are cut from the history. It removes the map entry before freeing the state so
// the map never holds a freed pointer.
void forget_appstate(Doc *doc, Preset *preset)
{
    AppState *state = appstate_of(doc, preset);
    if (state) {
        maptable_remove(doc->map, reinterpret_cast<const char *>(preset));
        xfree(state);
    }
}

// Enumeration callback for doc_free: frees each recorded state. Keys are preset addresses and are
// not freed here.
int free_appstate(const char *, void *value, void *)
{
    xfree(value);
    return 0;
}

// The abbreviated selection of the diagnostic listing: up to three indices, else the first and the
// last two around ", ...".
void abbreviate(const AppState *state, char *text, size_t size)
{
    // An empty selection prints as an empty string.
    text[0] = '\0';
    size_t used = 0;
    // snprintf answers the length it wanted, so after truncation `used` can pass `size`. The guard
    // then skips every later write.
    auto add = [&](const char *fmt, int value) {
        if (used < size)
            used += (size_t)snprintf(text + used, size - used, fmt, value);
    };
    int n = state->selcount;
    for (int i = 0; i < n; i++) {
        // Jumps from the first index to the last two. For example, selected {4, 7, 9, 12, 15}
        // prints "4, ..., 12, 15".
        if (n > 3 && i == 1) {
            if (used < size)
                used += (size_t)snprintf(text + used, size - used, ", ...");
            i = n - 2;
        }
        add(i == 0 ? "%d" : ", %d", state->selected[i]);
    }
}

} // namespace

// Copies `text` into the caller's buffer, truncated to `errlen` bytes including the terminator. A
// null text writes an empty string; a null buffer or non-positive length writes nothing.
void doc_seterr(char *err, int errlen, const char *text)
{
    if (err && errlen > 0)
        snprintf(err, (size_t)errlen, "%s", text ? text : "");
}

// curindex -1 means the history is empty. Because xcalloc zeroes the Doc, doc_free can take apart
// a partly built one when any later step fails.
extern "C" Doc *doc_new(const char *basedir)
{
    Doc *doc = static_cast<Doc *>(xcalloc(1, sizeof(Doc)));
    if (!doc)
        return nullptr;
    doc->curindex = -1;
    bool ok = (doc->objman = preset_mkobjman()) != nullptr &&
              (doc->presets = vector_pointer_init(0)) != nullptr &&
              (doc->map = maptable_create(0)) != nullptr;
    if (ok) {
        doc->out = objman_err(doc->objman);
        maptable_set_keys_are_pointers(doc->map);
        // The base directory is copied into the objman. A null basedir is allowed and leaves it
        // null.
        ok = !basedir || (doc->basedir = objman_add_string(doc->objman, basedir)) != nullptr;
    }
    if (!ok) {
        doc_free(doc);
        return nullptr;
    }
    return doc;
}

// States are freed before the map that holds them. The presets vector has no procs, so freeing it
// releases only its block, not the presets.
extern "C" void doc_free(Doc *doc)
{
    if (!doc)
        return;
    if (doc->map) {
        maptable_enumerate(doc->map, free_appstate, nullptr);
        maptable_free(doc->map);
    }
    vector_free(doc->presets);
    objman_free(doc->objman);
    xfree(doc);
}

Preset *doc_cur(Doc *doc)
{
    if (!doc || doc->curindex < 0)
        return nullptr;
    return doc_presetat(doc, doc->curindex);
}

Preset *doc_presetat(Doc *doc, int index)
{
    if (!doc || index < 0 || index >= vector_length(doc->presets))
        return nullptr;
    return static_cast<Preset *>(vector_elementat(doc->presets, index));
}

// Records the current preset's selection and edited flag, to be restored when the history returns
// to it. Having no current preset is not a failure: it answers 1 and records nothing.
int doc_setstate(Doc *doc, const int *list, int len)
{
    Preset *cur = doc_cur(doc);
    if (!cur)
        return 1;
    DocSelection sel(list, len);
    if (!sel.ok())
        return out_oom(doc->out);
    list = sel.list();
    len = sel.len();
    // One block holds the AppState followed by its indices (see the selected pointer below), so a
    // single xfree releases both.
    AppState *state =
        static_cast<AppState *>(xmalloc(sizeof(AppState) + sizeof(int) * (size_t)len));
    if (!state)
        return out_oom(doc->out);
    state->preset = cur;
    state->edited = doc->edited;
    state->selcount = len;
    state->selected = reinterpret_cast<int *>(state + 1);
    if (len > 0)
        memcpy(state->selected, list, sizeof(int) * (size_t)len);
    // The old state is freed only after the put succeeds, so a failed put leaves the previous
    // record intact.
    AppState *old = appstate_of(doc, cur);
    if (maptable_put(doc->map, reinterpret_cast<const char *>(cur), state) == MAPTABLE_FAILED) {
        xfree(state);
        return out_oom(doc->out);
    }
    xfree(old);
    return 1;
}

// Drops the redo states after the current one. With 4 presets and curindex 1, keep is 2 and
// presets 3 and 2 lose their states. With curindex -1 the whole history is cleared.
void doc_clean_undo(Doc *doc)
{
    int keep = doc->curindex + 1;
    for (int i = vector_length(doc->presets) - 1; i >= keep; i--)
        forget_appstate(doc, doc_presetat(doc, i));
    vector_setlength(doc->presets, keep);
}

// The outgoing state is recorded first, then redo states are discarded. If the append then fails,
// those redo states are already gone.
int doc_append(Doc *doc, Preset *preset, const int *list, int len)
{
    if (!doc_setstate(doc, list, len))
        return 0;
    doc_clean_undo(doc);
    if (vector_append_element(doc->presets, preset) < 0)
        return out_oom(doc->out);
    doc->curindex++;
    return 1;
}

// Pushes a shared copy of the current preset as a new state and answers it. Null when there is no
// current preset or any step fails.
Preset *doc_newcopy(Doc *doc, const int *list, int len)
{
    Preset *cur = doc_cur(doc);
    if (!cur)
        return nullptr;
    Preset *copy = preset_sharedcopy(cur);
    if (!copy || !doc_append(doc, copy, list, len))
        return nullptr;
    return copy;
}

const char *doc_replacename(Doc *doc, const char *filename, char *err, int errlen)
{
    char *name = filename ? objman_add_string(doc->objman, filename) : nullptr;
    if (!name)
        doc_seterr(err, errlen, "Out of memory");
    return name;
}

extern "C" int doc_openfile(Doc *doc, const char *filename, char *err, int errlen, const int *list,
                            int length)
{
    if (!doc)
        return 0;
    out_reset(doc->out);
    const char *name = doc_replacename(doc, filename, err, errlen);
    if (!name)
        return 0;
    Preset *preset = preset_open_obj_base(name, err, errlen, doc->objman, doc->basedir);
    if (!preset)
        return 0;
    // The flag is cleared for the newly opened file and put back when appending fails.
    int edited = doc->edited;
    doc->edited = 0;
    if (!doc_append(doc, preset, list, length)) {
        doc->edited = edited;
        doc_seterr(err, errlen, "Out of memory");
        return 0;
    }
    return 1;
}

extern "C" int doc_saveas(Doc *doc, const char *filename, char *err, int errlen, const int *list,
                          int len)
{
    if (!doc)
        return 0;
    out_reset(doc->out);
    // Saving first pushes a new state, so the saved preset is a step of its own in the history.
    Preset *cur = doc_newcopy(doc, list, len);
    if (!cur) {
        doc_seterr(err, errlen, "No preset opened");
        return 0;
    }
    const char *name = doc_replacename(doc, filename, err, errlen);
    if (!name)
        return 0;
    // Saving writes the repeat count into the first child, which earlier states must not see.
    if (!preset_share_prepare_save(cur) || !preset_saveas(cur, name)) {
        doc_seterr(err, errlen, preset_lasterror(cur));
        return 0;
    }
    // The document counts as unedited only after the save has succeeded.
    doc->edited = 0;
    return 1;
}

extern "C" int doc_save(Doc *doc, char *err, int errlen, const int *list, int len)
{
    Preset *cur = doc_cur(doc);
    if (!cur) {
        doc_seterr(err, errlen, "No preset opened");
        return 0;
    }
    return doc_saveas(doc, cur->filename, err, errlen, list, len);
}

extern "C" const char *doc_filename(Doc *doc)
{
    Preset *cur = doc_cur(doc);
    return cur ? cur->filename : nullptr;
}

extern "C" const char *doc_lasterror(Doc *doc)
{
    Preset *cur = doc_cur(doc);
    return cur ? preset_lasterror(cur) : "";
}

// Without a recorded state, it reports the live edited flag and no selection. With 5 presets and
// curindex 2, undo is 2 and redo is 2. The returned indices live inside the state block and hold
// until that state is replaced or forgotten.
extern "C" const int *doc_appstate(Doc *doc, int *edited, int *selcount, int *undo, int *redo)
{
    if (!doc)
        return nullptr;
    AppState *state = appstate_of(doc, doc_cur(doc));
    if (edited)
        *edited = state ? state->edited : doc->edited;
    if (selcount)
        *selcount = state ? state->selcount : 0;
    int current = doc->curindex < 0 ? 0 : doc->curindex;
    if (undo)
        *undo = current;
    if (redo)
        *redo = doc->curindex < 0 ? 0 : vector_length(doc->presets) - 1 - doc->curindex;
    return state ? state->selected : nullptr;
}

extern "C" void doc_print_appstate(Doc *doc, FILE *out)
{
    if (!doc || !out)
        return;
    for (int i = 0; i < vector_length(doc->presets); i++) {
        Preset *preset = doc_presetat(doc, i);
        const char *mark = i == doc->curindex ? "*" : "";
        if (!preset) {
            fprintf(out, "  %d: Missing state\r\n", i + 1);
            continue;
        }
        AppState *state = appstate_of(doc, preset);
        if (!state) {
            fprintf(out, "  %s%d: edited: 0, selcount:0, list:NULL\r\n", mark, i + 1);
            continue;
        }
        // At most five numbers and ", ..." are written, so this buffer cannot truncate.
        char text[1024];
        abbreviate(state, text, sizeof text);
        fprintf(out, "  %s%d: edited: %d, selcount:%d, list:%s\r\n", mark, i + 1, state->edited,
                state->selcount, text);
    }
}

// The first state has none before it, so undo needs curindex above 0.
extern "C" int doc_canundo(Doc *doc) { return doc && doc->curindex > 0; }

extern "C" int doc_undo(Doc *doc, const int *list, int len)
{
    if (!doc_canundo(doc))
        return 0;
    // Only the newest state is recorded here: a state inside the history keeps what it had when
    // it was first left, which a redo restores.
    if (doc->curindex == vector_length(doc->presets) - 1 && !doc_setstate(doc, list, len))
        return 0;
    doc->curindex--;
    return 1;
}

extern "C" int doc_canredo(Doc *doc)
{
    return doc && doc->curindex < vector_length(doc->presets) - 1;
}

extern "C" int doc_redo(Doc *doc)
{
    if (!doc_canredo(doc))
        return 0;
    // Only the index moves: the state reached keeps the selection recorded when it was left.
    doc->curindex++;
    return 1;
}
