// Structural edits of the current chain, import of files, the clipboard text in both directions,
// and the enumerator of child names. Every change is one new state of the history.
#include "doc_internal.h"

#include <algorithm>

#include "io.h"
#include "preset_chain.h"
#include "preset_props.h"
#include "preset_share.h"
#include "xmalloc.h"

namespace {

// Runs a chain operation on a fresh state over the selection as a sorted set; a move ignores
// indices outside the chain. A non-zero answer marks the document edited.
template <typename Op> int edit_children(Doc *doc, const int *list, int len, Op op, bool move)
{
    DocSelection sel(list, len);
    if (!sel.ok())
        return doc ? out_oom(doc->out) : 0;
    Preset *copy = doc_newcopy(doc, sel.list(), sel.len());
    if (!copy)
        return 0;
    if (move)
        sel.clip(preset_childrencount(copy));
    else if (!sel.fits(copy, doc->out))
        return 0;
    int r = op(copy, sel.list(), sel.len());
    if (r)
        doc->edited = 1;
    return r;
}

// Puts the sorted, distinct children `list` of `chain` before child `pos`, keeping their order:
// the others before `pos`, then the listed ones, then the others from `pos` on.
int move_block(Preset *chain, const int *list, int len, int pos)
{
    int count = preset_childrencount(chain);
    if (!preset_own_outerlist(chain))
        return 0;
    int *order = static_cast<int *>(xmalloc(sizeof(int) * static_cast<size_t>(count)));
    void **saved = static_cast<void **>(xmalloc(sizeof(void *) * static_cast<size_t>(count)));
    if (!order || !saved) {
        xfree(order);
        xfree(saved);
        return out_oom(chain->err);
    }
    int n = 0;
    auto take = [&](int from, int to, bool listed) {
        const int *next = std::lower_bound(list, list + len, from);
        for (int i = from; i < to; i++) {
            bool is_listed = next < list + len && *next == i;
            next += is_listed;
            if (is_listed == listed)
                order[n++] = i;
        }
    };
    take(0, pos, false);
    take(0, count, true);
    take(pos, count, false);
    for (vector *vec : {chain->children, chain->childrenlist}) {
        for (int i = 0; i < count; i++)
            saved[i] = vector_elementat(vec, order[i]);
        for (int i = 0; i < count; i++)
            vector_set_elementat(vec, saved[i], i);
    }
    xfree(order);
    xfree(saved);
    return 1;
}

// The block keeps its place when it is one run of neighbours and lands where it starts.
bool moves_anything(const int *list, int len, int pos)
{
    if (len == 0)
        return false;
    bool one_run = list[len - 1] - list[0] == len - 1;
    int before = static_cast<int>(std::lower_bound(list, list + len, pos) - list);
    return !one_run || pos - before != list[0];
}

// The pasted material as the first state of an empty document: a new untitled chain.
int paste_into_empty(Doc *doc, vector *lists, int havechildren, char *err, int errlen,
                     const int *sellist, int listlen)
{
    Preset *preset =
        preset_new_objman_base(lists, "", nullptr, havechildren, doc->objman, doc->basedir);
    if (!preset) {
        preset_free_read(lists, havechildren);
        doc_seterr(err, errlen, out_string(doc->out));
        return 0;
    }
    preset_ownlist(preset);
    if (!preset_makechain(preset, "") || !doc_append(doc, preset, sellist, listlen)) {
        doc_seterr(err, errlen, "Out of memory");
        return 0;
    }
    return preset_childrencount(preset);
}

} // namespace

extern "C" int doc_childrencount(Doc *doc)
{
    Preset *cur = doc_cur(doc);
    return cur ? preset_childrencount(cur) : 0;
}

extern "C" int doc_deletechildren(Doc *doc, const int *list, int len)
{
    return edit_children(doc, list, len, preset_deletechildren, false);
}

extern "C" int doc_move_up(Doc *doc, const int *list, int len)
{
    return edit_children(doc, list, len, preset_move_up, true);
}

extern "C" int doc_move_down(Doc *doc, const int *list, int len)
{
    return edit_children(doc, list, len, preset_move_down, true);
}

extern "C" int doc_movechildren(Doc *doc, const int *list, int len, int pos)
{
    Preset *cur = doc_cur(doc);
    if (!cur)
        return 0;
    out_reset(doc->out);
    DocSelection sel(list, len);
    if (!sel.ok())
        return out_oom(doc->out);
    int count = preset_childrencount(cur);
    // Refused before a state is pushed, so that a refusal leaves no empty undo step behind.
    if (sel.len() > 0 && !preset_ischain(cur))
        return out_err(doc->out, "A single preset has no children to move", 0);
    if (!sel.fits(cur, doc->out))
        return 0;
    if (pos < -1 || pos > count)
        return out_errf(doc->out, 0, "Invalid position: %d in a chain of %d", pos, count);
    if (pos == -1)
        pos = count;
    if (!moves_anything(sel.list(), sel.len(), pos))
        return 1;
    auto move = [pos](Preset *chain, const int *moved, int n) {
        return move_block(chain, moved, n, pos);
    };
    return edit_children(doc, sel.list(), sel.len(), move, false);
}

int doc_import_one(Doc *doc, const char *filename, int pos, char *err, int errlen, const int *list,
                   int len)
{
    Preset *cur = doc_cur(doc);
    int r;
    if (cur) {
        r = preset_shared_import(cur, filename, pos);
    } else {
        // The first file opens as a new untitled chain.
        if (!doc_openfile(doc, filename, err, errlen, list, len))
            return 0;
        cur = doc_cur(doc);
        r = preset_makechain(cur, "") ? preset_childrencount(cur) : 0;
    }
    if (r)
        doc->edited = 1;
    return r;
}

extern "C" int doc_importfiles(Doc *doc, const char *const *files, int filelen, int pos, char *err,
                               int errlen, const int *list, int len, int before, int *added)
{
    int total = 0;
    if (added)
        *added = 0;
    if (!doc)
        return 0;
    out_reset(doc->out);
    doc_seterr(err, errlen, "");
    // One new state takes every file, so the whole import is one undo step. An empty document has
    // no state to copy: its first file opens one (doc_import_one).
    if (!doc_newcopy(doc, list, len) && doc_cur(doc)) {
        if (added)
            *added = 0;
        doc_seterr(err, errlen, "Out of memory");
        return 0;
    }
    for (int i = 0; files && i < filelen; i++) {
        int r = doc_import_one(doc, files[i], pos, err, errlen, list, len);
        if (!r) {
            if (added)
                *added = total;
            doc_seterr(err, errlen, out_string(doc->out));
            return 0;
        }
        total += r;
        // Appending stays appending: only a position inside the chain moves past the new children,
        // and one past its end (up to INT_MAX) is never advanced.
        if (before && pos >= 0)
            pos = pos < doc_childrencount(doc) - r ? pos + r : -1;
    }
    if (added)
        *added = total;
    return 1;
}

extern "C" int doc_import(Doc *doc, const char *filename, int pos, char *err, int errlen,
                          const int *list, int len, int before)
{
    const char *files[] = {filename};
    int added = 0;
    return doc_importfiles(doc, files, 1, pos, err, errlen, list, len, before, &added) ? added : 0;
}

extern "C" int doc_paste(Doc *doc, const char *preset_text, int pos, char *err, int errlen,
                         const int *sellist, int listlen)
{
    if (!doc)
        return 0;
    out_reset(doc->out);
    Out *buf = out_new();
    IO *io = buf ? io_new_from_out(buf) : nullptr;
    if (!io || (preset_text && out_writestr(buf, preset_text) < 0)) {
        io_free(io);
        out_free(buf);
        doc_seterr(err, errlen, "Out of memory");
        return 0;
    }
    int havechildren = 0;
    vector *lists = preset_read_io(io, "Paste data", doc->out, &havechildren, doc->objman);
    io_free(io);
    out_free(buf);
    if (!lists) {
        doc_seterr(err, errlen, out_string(doc->out));
        return 0;
    }
    int r;
    Preset *copy = doc_newcopy(doc, sellist, listlen);
    if (copy) {
        r = preset_shared_import_list(copy, lists, havechildren, pos);
        if (!r)
            doc_seterr(err, errlen, out_string(doc->out));
    } else if (!doc_cur(doc)) {
        r = paste_into_empty(doc, lists, havechildren, err, errlen, sellist, listlen);
    } else {
        preset_free_read(lists, havechildren);
        doc_seterr(err, errlen, "Out of memory");
        r = 0;
    }
    if (r)
        doc->edited = 1;
    return r;
}

extern "C" int doc_getcopydata(Doc *doc, const int *list, int len,
                               void (*proc)(void *context, const char *text), void *context)
{
    Preset *cur = doc_cur(doc);
    if (!cur)
        return 0;
    out_reset(doc->out);
    // The text goes into a buffer of its own, so the error buffer keeps holding only errors.
    Out *text = out_new();
    IO *io = text ? io_new_from_out(text) : nullptr;
    int ok = io && preset_printlist(cur, io, list, list ? len : 0);
    if (!io)
        out_oom(doc->out);
    if (ok && proc)
        proc(context, out_string(text));
    io_free(io);
    out_free(text);
    return ok;
}

extern "C" DocEnum *doc_enum_names(Doc *doc)
{
    DocEnum *e = static_cast<DocEnum *>(xcalloc(1, sizeof(DocEnum)));
    if (!e)
        return nullptr;
    e->doc = doc;
    e->preset = doc_cur(doc);
    if (e->preset) {
        e->ischain = preset_ischain(e->preset);
        if (!e->ischain)
            e->name = preset_name(e->preset);
    }
    return e;
}

extern "C" const char *enum_next(DocEnum *e)
{
    if (!e || !e->preset)
        return nullptr;
    if (!e->ischain) {
        const char *name = e->name;
        e->name = nullptr;
        return name;
    }
    if (e->index >= preset_childrencount(e->preset))
        return nullptr;
    Preset *child = doc_childfor(e->preset, e->index, preset_name);
    if (!child)
        return nullptr;
    e->index++;
    return preset_name(child);
}

extern "C" void enum_free(DocEnum *e) { xfree(e); }
