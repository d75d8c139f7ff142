// Chains of child presets. `children` and `childrenlist` always change together, index for index:
// while a chain is unedited its `childrenlist` is its exact image, which the fast copy relies on.
#include "preset_chain.h"

#include <cstdio>

#include "preset_props.h"
#include "preset_values.h"
#include "xmalloc.h"

int preset_ischain(Preset *ptr) { return ptr->children != nullptr; }

vector *preset_children(Preset *ptr) { return ptr->children; }

int preset_childrencount(Preset *preset)
{
    return preset->children ? vector_length(preset->children) : 0;
}

Preset *preset_childat(Preset *chain, int index)
{
    if (!chain->children || index < 0 || index >= vector_length(chain->children))
        return nullptr;
    return static_cast<Preset *>(vector_elementat(chain->children, index));
}

namespace {

Preset *new_child(Preset *chain, vector *lines)
{
    return preset_new_objman_base(lines, chain->filename, chain->vars, 0, chain->objman,
                                  chain->basedir);
}

// Appends one child with its line list to both vectors, or to neither.
int append_child(Preset *chain, Preset *child, vector *lines)
{
    if (!preset_own_outerlist(chain))
        return 0;
    if (vector_append_element(chain->children, child) < 0)
        return out_oom(chain->err);
    if (vector_append_element(chain->childrenlist, lines) < 0) {
        vector_remove_elementat(chain->children, vector_length(chain->children) - 1);
        return out_oom(chain->err);
    }
    return 1;
}

// A new line list holding the same lines; null when memory runs out.
vector *copy_lines(const vector *lines)
{
    return lines ? vector_copy(lines) : vector_pointer_init(0);
}

// The preset's current lines as a new, owned list: its `copy` while that is its image, else
// regenerated from its key table.
vector *current_lines(Preset *ptr)
{
    vector *lines = ptr->edited ? vector_pointer_init(0) : copy_lines(ptr->copy);
    if (!lines) {
        out_oom(ptr->err);
        return nullptr;
    }
    if (ptr->edited && !preset_appendallvalues(ptr, lines)) {
        vector_free(lines);
        return nullptr;
    }
    return lines;
}

// Child 0 of the new chain is the former preset; its line list passes to the chain.
int chain_from_single(Preset *ptr)
{
    // The chain keeps the former preset's keys, which must not depend on a line list it may free.
    if (!preset_keys_complete(ptr))
        return 0;
    preset_isjun5(ptr);
    // An edited preset's `copy` no longer shows its keys; the first child must not lose them.
    vector *lines = ptr->freelist && !ptr->edited ? ptr->copy : current_lines(ptr);
    if (!lines)
        return 0;
    vector *children = vector_pointer_init(0);
    vector *lists = vector_pointer_init(0);
    Preset *child = nullptr;
    int ok = 1;
    if (!children || !lists || vector_append_element(lists, lines) < 0)
        ok = out_oom(ptr->err);
    else if (!(child = new_child(ptr, lines)))
        ok = 0;
    else if (vector_append_element(children, child) < 0)
        ok = out_oom(ptr->err);
    if (!ok) {
        if (lines != ptr->copy)
            vector_free(lines);
        vector_free(children);
        vector_free(lists);
        return 0;
    }
    if (ptr->freelist && lines != ptr->copy)
        vector_free(ptr->copy);
    ptr->copy = nullptr;
    ptr->freelist = 0;
    ptr->children = children;
    ptr->childrenlist = lists;
    ptr->freechildren = 1;
    return 1;
}

} // namespace

int preset_makechain(Preset *ptr, const char *newname)
{
    ptr->childruntime = 0;
    if (!ptr->children) {
        if (!ptr->copy)
            return out_err(ptr->err, "Internal inconsistency", 0);
        if (!chain_from_single(ptr))
            return 0;
    }
    if (newname) {
        char *name = objman_add_string(ptr->objman, newname);
        if (!name)
            return out_oom(ptr->err);
        ptr->filename = name;
    }
    return 1;
}

int preset_ownchildren(Preset *ptr)
{
    if (!ptr->childrenlist || ptr->freechildren)
        return 1;
    vector *lists = vector_pointer_init(0);
    if (!lists)
        return out_oom(ptr->err);
    for (int i = 0; i < vector_length(ptr->childrenlist); i++) {
        vector *lines =
            copy_lines(static_cast<const vector *>(vector_elementat(ptr->childrenlist, i)));
        if (!lines || vector_append_element(lists, lines) < 0) {
            vector_free(lines);
            preset_freelists(lists);
            return out_oom(ptr->err);
        }
    }
    // The children keep their old lists, which the chain they were copied from still owns.
    if (ptr->sharedlist == SHARED_LENT && !preset_retire_lines(ptr, ptr->childrenlist)) {
        preset_freelists(lists);
        return 0;
    }
    if (!ptr->sharedlist)
        vector_free(ptr->childrenlist);
    ptr->childrenlist = lists;
    ptr->sharedlist = 0;
    ptr->freechildren = 1;
    return 1;
}

int preset_swap(Preset *ptr, int pos, int curlen)
{
    int len = vector_length(ptr->children);
    int count = len - curlen;
    if (pos < 0 || count <= 0 || pos >= curlen)
        return 1;
    if (!preset_own_outerlist(ptr))
        return 0;
    void **saved = static_cast<void **>(xmalloc(sizeof(void *) * 2 * static_cast<size_t>(count)));
    if (!saved)
        return out_oom(ptr->err);
    for (int k = 0; k < count; k++) {
        saved[k] = vector_elementat(ptr->children, curlen + k);
        saved[count + k] = vector_elementat(ptr->childrenlist, curlen + k);
    }
    for (int i = curlen - 1; i >= pos; i--) {
        vector_set_elementat(ptr->children, vector_elementat(ptr->children, i), i + count);
        vector_set_elementat(ptr->childrenlist, vector_elementat(ptr->childrenlist, i), i + count);
    }
    for (int k = 0; k < count; k++) {
        vector_set_elementat(ptr->children, saved[k], pos + k);
        vector_set_elementat(ptr->childrenlist, saved[count + k], pos + k);
    }
    xfree(saved);
    return 1;
}

namespace {

// Adds one child per line list of `lists` from index `from` on; the lists that do not become a
// child's are freed. The outer vector stays the caller's.
int add_children(Preset *ptr, vector *lists, int from)
{
    for (int i = from; i < vector_length(lists); i++) {
        vector *lines = static_cast<vector *>(vector_elementat(lists, i));
        Preset *child = new_child(ptr, lines);
        if (!child || !append_child(ptr, child, lines)) {
            for (int k = i; k < vector_length(lists); k++)
                vector_free(static_cast<vector *>(vector_elementat(lists, k)));
            return 0;
        }
    }
    return 1;
}

} // namespace

int preset_import_list(Preset *ptr, vector *list, int havechildren, int pos, char *err, int errlen)
{
    (void)err;
    (void)errlen;
    if (!list)
        return out_oom(ptr->err);
    // New lists are added to `childrenlist`, so the chain must be the one that frees its lists.
    if (!preset_makechain(ptr, nullptr) || !preset_ownchildren(ptr)) {
        preset_free_read(list, havechildren);
        return 0;
    }
    int curlen = vector_length(ptr->children);
    if (pos < 0 || pos > curlen)
        pos = curlen;
    int added;
    if (havechildren) {
        added = vector_length(list);
        int ok = add_children(ptr, list, 0);
        vector_free(list);
        if (!ok)
            return 0;
    } else {
        added = 1;
        Preset *child = new_child(ptr, list);
        if (!child || !append_child(ptr, child, list)) {
            vector_free(list);
            return 0;
        }
    }
    if (pos < curlen && !preset_swap(ptr, pos, curlen))
        return 0;
    return added;
}

int preset_import(Preset *ptr, const char *filename, int pos, char *err, int errlen)
{
    int havechildren = 0;
    vector *list = openfile(filename, &havechildren, ptr->objman);
    if (!list)
        return 0;
    return preset_import_list(ptr, list, havechildren, pos, err, errlen);
}

namespace {

// Line lists a chain owned but no longer shows are handed to the manager instead of being freed:
// the removed child still points at its list, and the manager keeps everything a document made.
constexpr const char *LINES_TYPE = "preset_Lines";

void release_lines(void *lines) { vector_free(static_cast<vector *>(lines)); }

} // namespace

int preset_retire_lines(Preset *ptr, vector *lines)
{
    // Registered on first use; a manager that has the type already refuses the second registration.
    objman_register(ptr->objman, LINES_TYPE, release_lines);
    if (!objman_add(ptr->objman, LINES_TYPE, lines))
        return out_oom(ptr->err);
    return 1;
}

int preset_lend_outerlist(Preset *ptr)
{
    if (ptr->childrenlist && !ptr->sharedlist)
        ptr->sharedlist = SHARED_LENT;
    return 1;
}

int preset_own_outerlist(Preset *ptr)
{
    if (!ptr->sharedlist)
        return 1;
    vector *mine = vector_copy(ptr->childrenlist);
    if (!mine)
        return out_oom(ptr->err);
    // A lent vector stays for the chains that show it; the manager frees it with everything else.
    if (ptr->sharedlist == SHARED_LENT && !preset_retire_lines(ptr, ptr->childrenlist)) {
        vector_free(mine);
        return 0;
    }
    ptr->childrenlist = mine;
    ptr->sharedlist = 0;
    return 1;
}

int preset_deletechildren(Preset *ptr, const int *list, int len)
{
    preset_assert_writable(ptr);
    ptr->childruntime = 0;
    if (!ptr->children || !preset_own_outerlist(ptr))
        return 0;
    int removed = 0;
    int ok = 1;
    for (int k = len - 1; ok && k >= 0; k--) {
        int idx = list[k];
        if (idx < 0 || idx >= vector_length(ptr->children)) {
            ok = 0;
        } else if (ptr->freechildren &&
                   !preset_retire_lines(
                       ptr, static_cast<vector *>(vector_elementat(ptr->childrenlist, idx)))) {
            ok = 0;
        } else {
            vector_remove_elementat(ptr->children, idx);
            vector_remove_elementat(ptr->childrenlist, idx);
            removed = 1;
        }
    }
    // Children removed before the walk stopped stay removed, and that is a change of the chain.
    if (ok || removed)
        ptr->edited = 1;
    return ok;
}

namespace {

void exchange(Preset *ptr, int a, int b)
{
    preset_assert_writable(ptr);
    vector *vecs[] = {ptr->children, ptr->childrenlist};
    for (vector *vec : vecs) {
        void *first = vector_elementat(vec, a);
        vector_set_elementat(vec, vector_elementat(vec, b), a);
        vector_set_elementat(vec, first, b);
    }
}

} // namespace

int preset_move_up(Preset *ptr, const int *list, int len)
{
    int count = preset_childrencount(ptr);
    if (count == 0 || !preset_own_outerlist(ptr))
        return 0;
    // `idx > i` keeps a selected block that already starts at the top where it is.
    for (int i = 0; i < len; i++)
        if (list[i] > i && list[i] < count)
            exchange(ptr, list[i], list[i] - 1);
    return 1;
}

int preset_move_down(Preset *ptr, const int *list, int len)
{
    int count = preset_childrencount(ptr);
    if (count == 0 || !preset_own_outerlist(ptr))
        return 0;
    // Counting from the end keeps a selected block that already ends at the bottom where it is.
    for (int j = 0; j < len; j++) {
        int idx = list[len - 1 - j];
        if (idx >= 0 && idx < count - 1 - j)
            exchange(ptr, idx, idx + 1);
    }
    return 1;
}

namespace {

// A new preset like `old` from `list`, owning `list` (and for a chain its per-child lists only when
// `own`); on failure `list` is freed, with its elements when `own`.
Preset *make_copy(Preset *old, vector *list, bool own)
{
    int chain = old->children != nullptr;
    Preset *ptr =
        preset_new_objman_base(list, old->filename, old->vars, chain, old->objman, old->basedir);
    if (!ptr) {
        preset_free_read(list, chain && own);
        return nullptr;
    }
    if (own || !chain)
        preset_ownlist(ptr);
    ptr->repeatchain = old->repeatchain;
    return ptr;
}

} // namespace

Preset *preset_fastcopy(Preset *old)
{
    vector *list = copy_lines(old->children ? old->childrenlist : old->copy);
    if (!list) {
        out_oom(old->err);
        return nullptr;
    }
    return make_copy(old, list, false);
}

Preset *preset_copy(Preset *old)
{
    if (!old->edited)
        return preset_fastcopy(old);
    if (!old->children) {
        vector *lines = current_lines(old);
        return lines ? make_copy(old, lines, true) : nullptr;
    }
    vector *lists = vector_pointer_init(0);
    if (!lists) {
        out_oom(old->err);
        return nullptr;
    }
    for (int i = 0; i < vector_length(old->children); i++) {
        Preset *child = preset_childat(old, i);
        if (!child->copy) {
            fputs("Preset is missing it's strings\r\n", stderr);
            fflush(stderr);
            preset_freelists(lists);
            return nullptr;
        }
        vector *lines = current_lines(child);
        if (!lines) {
            preset_freelists(lists);
            return nullptr;
        }
        if (vector_append_element(lists, lines) < 0) {
            vector_free(lines);
            preset_freelists(lists);
            out_oom(old->err);
            return nullptr;
        }
    }
    return make_copy(old, lists, true);
}

int preset_repeatchain(Preset *ptr)
{
    if (ptr->repeatchain < 0)
        ptr->repeatchain = preset_repeatchain_real(ptr);
    return ptr->repeatchain;
}

int preset_repeatchain_real(Preset *ptr)
{
    if (preset_childrencount(ptr) > 0)
        return preset_repeatchain(preset_childat(ptr, 0));
    return preset_intprop(ptr, "Repeat_Chain", 1);
}

int preset_setrepeatchain(Preset *preset, int val)
{
    preset->childruntime = 0;
    for (int i = 0; i < preset_childrencount(preset); i++)
        preset_childat(preset, i)->dwell = 0;
    preset->repeatchain = val;
    preset->edited = 1;
    return 1;
}

int preset_checkrepeatchain(Preset *ptr)
{
    // Never read or set, the count cannot have changed: the keys already hold it.
    if (ptr->repeatchain < 0)
        return 1;
    int real = preset_repeatchain_real(ptr);
    if (ptr->repeatchain == real)
        return 1;
    const int first[] = {0};
    if (!preset_set_generic_int(ptr, "Repeat_Chain", ptr->repeatchain, first, 1))
        return 0;
    // The first child's own cache now follows its new key.
    if (preset_childrencount(ptr) > 0)
        preset_childat(ptr, 0)->repeatchain = ptr->repeatchain;
    return 1;
}
