// The exported merge interface: a run that loads presets once, owns one output stream and one
// object manager, and hands each operation to the preset model.
#include "merge.h"

#include <cstdio>
#include <cstring>

#include "full.h"
#include "preset.h"
#include "preset_outputs.h"
#include "preset_merge.h"
#include "preset_props.h"
#include "savefile.h"
#include "template.h"
#include "xmalloc.h"

struct Merge {
    vector *presets; // Preset*, owned by objman; operations may append
    SaveFile *save;  // the named output; null for the standard output, which is never closed
    FILE *out;       // where the current operation writes
    int started;     // an operation has written since the output was opened or last committed
    maptable *vars;  // not owned
    char *errstr;    // not owned
    int errlen;
    Out *err; // objman's error buffer; never emptied while the run lives
    ObjMan *objman;
};

namespace {

// Copies every message written so far; answers 0 so that a failing operation can pass it on.
int copy_error(Merge *merge)
{
    if (merge->errstr && merge->errlen > 0) {
        const char *text = out_string(merge->err);
        snprintf(merge->errstr, static_cast<size_t>(merge->errlen), "%s", text ? text : "");
    }
    return 0;
}

int fail(Merge *merge, const char *message)
{
    out_err(merge->err, message, 0);
    return copy_error(merge);
}

int preset_count(const Merge *merge) { return vector_length(merge->presets); }

Preset *first_preset(Merge *merge)
{
    return static_cast<Preset *>(vector_elementat(merge->presets, 0));
}

// Every operation starts from what the operations before it committed: a named output drops what a
// failed one left behind.
int begin(Merge *merge)
{
    if (!merge)
        return 0;
    if (!merge->save) {
        clearerr(merge->out);
        return 1;
    }
    if (merge->started && !savefile_restart(merge->save))
        return copy_error(merge);
    merge->started = 1;
    merge->out = savefile_stream(merge->save);
    return 1;
}

// A successful operation's output reaches its place whole, so a full disk is reported by the
// operation that wrote it; a named output that is replaced changes only now.
int finish(Merge *merge, int ok)
{
    if (merge->save) {
        if (ok && !savefile_commit(merge->save))
            ok = 0;
    } else if ((fflush(merge->out) != 0 || ferror(merge->out)) && ok) {
        ok = out_err(merge->err, "Write error", 1);
    }
    return ok ? 1 : copy_error(merge);
}

// The preset between its markers, written through an IO so that a failure leaves the stream to
// its owner.
int write_preset(Merge *merge, Preset *ptr)
{
    IO *io = io_new_from_stdio(merge->out);
    if (!io)
        return out_oom(merge->err);
    int ok = preset_writeone_io(ptr, io);
    io_free(io);
    return ok;
}

// The template named by the variables, or null.
const char *template_var(Merge *merge)
{
    if (!merge->vars)
        return nullptr;
    void *text;
    if (!maptable_find(merge->vars, "template", &text) || !text ||
        !*static_cast<const char *>(text))
        return nullptr;
    return static_cast<const char *>(text);
}

// Reads the preferences into a map the caller frees; null after a copied message.
maptable *readprefs(Merge *merge, const char *file)
{
    maptable *map = prefs_read(file, merge->err);
    if (!map)
        copy_error(merge);
    return map;
}

int need_one(Merge *merge)
{
    if (!merge)
        return 0;
    return preset_count(merge) == 1 ? 1 : fail(merge, "Need 1 preset for full preset convert.");
}

} // namespace

Merge *merge_new(const char *outname, int argc, const char *const *argv, int append, maptable *vars,
                 char *errstr, int errlen, const char *basedir)
{
    Merge *merge = static_cast<Merge *>(xcalloc(1, sizeof(Merge)));
    if (!merge)
        return nullptr;
    merge->out = stdout;
    merge->vars = vars;
    merge->errstr = errstr;
    merge->errlen = errlen;
    if (!(merge->objman = preset_mkobjman())) {
        xfree(merge);
        return nullptr;
    }
    merge->err = objman_err(merge->objman);
    if (!(merge->presets = out_newlist(merge->err))) {
        copy_error(merge);
        merge_free(merge);
        return nullptr;
    }
    // Every input is loaded before the output is touched, so that a run that cannot start leaves
    // it as it was, and an input may also be the output.
    for (int i = 0; argv && i < argc; i++) {
        Preset *preset = preset_new_from_file_objman_base(argv[i], vars, merge->objman, basedir);
        if (!preset || vector_append_element(merge->presets, preset) < 0) {
            if (preset)
                out_oom(merge->err);
            copy_error(merge);
            merge_free(merge);
            return nullptr;
        }
    }
    if (preset_count(merge) == 0) {
        fail(merge, "No preset files specified");
        merge_free(merge);
        return nullptr;
    }
    if (outname && !(merge->save = savefile_open(
                         outname, SAVEFILE_INPLACE | (append ? SAVEFILE_APPEND : 0), merge->err))) {
        copy_error(merge);
        merge_free(merge);
        return nullptr;
    }
    return merge;
}

void merge_free(Merge *merge)
{
    if (!merge)
        return;
    savefile_close(merge->save);
    if (merge->presets)
        vector_free(merge->presets);
    objman_free(merge->objman);
    xfree(merge);
}

int merge_mergepresets(Merge *merge)
{
    if (!merge)
        return 0;
    if (preset_count(merge) == 0)
        return fail(merge, "No presets specified");
    if (!begin(merge))
        return 0;
    Preset *first = first_preset(merge);
    const char *templ = template_var(merge);
    int ok = (!templ || preset_settemplate(first, templ)) &&
             preset_merge(first, merge->presets, 0) && write_preset(merge, first);
    return finish(merge, ok);
}

int merge_makecsv(Merge *merge)
{
    if (!begin(merge))
        return 0;
    int ok = 1;
    for (int i = 0; ok && i < preset_count(merge); i++)
        ok =
            preset_printcsv(static_cast<Preset *>(vector_elementat(merge->presets, i)), merge->out);
    return finish(merge, ok);
}

int merge_makefreqlist(Merge *merge)
{
    if (!begin(merge))
        return 0;
    int ok = 1;
    // Nothing is written when any line would be too long to read back.
    for (int i = 0; ok && i < preset_count(merge); i++)
        ok = preset_freqlist_fits(static_cast<Preset *>(vector_elementat(merge->presets, i)));
    for (int i = 0; ok && i < preset_count(merge); i++)
        ok = preset_writefreqlist(static_cast<Preset *>(vector_elementat(merge->presets, i)),
                                  merge->out);
    return finish(merge, ok);
}

int merge_mergeprintfield(Merge *merge, const char *label)
{
    if (!label || !begin(merge))
        return 0;
    for (int i = 0; i < preset_count(merge); i++)
        preset_printfield(static_cast<Preset *>(vector_elementat(merge->presets, i)), label,
                          merge->out);
    return finish(merge, 1);
}

int merge_twogen(Merge *merge)
{
    if (!merge)
        return 0;
    if (preset_count(merge) != 2)
        return fail(merge, "Need 2 presets for a 2 generator preset.");
    if (!begin(merge))
        return 0;
    return finish(merge, preset_twogen(first_preset(merge), merge->presets, merge->out));
}

int merge_convert_full_preset(Merge *merge, const char *fullpreset1, const char *fullpreset2,
                              int startday)
{
    if (!need_one(merge))
        return 0;
    if (!fullpreset1)
        return fail(merge, "No full preset file specified");
    if (!preset_convertfromfull(merge->presets, fullpreset1, fullpreset2, startday))
        return copy_error(merge);
    return merge_mergepresets(merge);
}

int merge_chain(Merge *merge, const char *fullpreset1, int startday, const char *prefs_file)
{
    if (!need_one(merge))
        return 0;
    if (!fullpreset1)
        return fail(merge, "No full preset file specified");
    if (!begin(merge))
        return 0;
    maptable *prefs = nullptr;
    if (prefs_file && !(prefs = readprefs(merge, prefs_file)))
        return 0;
    int ok = preset_chain(merge->presets, fullpreset1, startday, merge->out, prefs);
    // The map is read while the chain is written, so it lives until then.
    maptable_free(prefs);
    return finish(merge, ok);
}
