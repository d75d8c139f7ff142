// Shared history copies of chains. Ownership of line lists: a chain with `freechildren` owns the
// lists it shows; a shared copy owns none (they belong to the chain that read them, to the private
// child that made them, or to the manager), so it never frees or copies them.
#include "preset_share.h"

#include "preset_chain.h"
#include "preset_props.h"
#include "xmalloc.h"

#include <cstring>

namespace {

// A copy of a pointer vector sized to its length: history copies of big chains are made on every
// edit, and most of them never grow.
vector *copy_pointers(const vector *old)
{
    if (!old->contains_pointers || old->procs || !old->data)
        return vector_copy(old);
    vector *vec = static_cast<vector *>(xmalloc(sizeof(vector)));
    int slots = old->length > 0 ? old->length : 1;
    char *data = vec ? static_cast<char *>(xmalloc(static_cast<size_t>(slots) *
                                                   static_cast<size_t>(old->elementSize)))
                     : nullptr;
    if (!data) {
        xfree(vec);
        return nullptr;
    }
    *vec = *old;
    vec->data = data;
    vec->allocated = slots;
    if (old->length > 0)
        memcpy(data, old->data,
               static_cast<size_t>(old->length) * static_cast<size_t>(old->elementSize));
    else
        memset(data, 0, static_cast<size_t>(old->elementSize));
    return vec;
}

// A private child that shares the old child's lines and Values but has a key table of its own.
// Setters never change a Value in place: they drop the key from the table and enter a new Value, so
// what the old child shows stays as it was. Null when the old child's table cannot be copied this
// way.
Preset *clone_child(Preset *old)
{
    if (!old->prefixes)
        return nullptr;
    // The record owns nothing the manager would have to free: it lives in the manager's arena
    // and needs no registration.
    Preset *ptr = static_cast<Preset *>(objman_alloc(old->objman, sizeof(Preset)));
    if (!ptr) {
        out_oom(old->err);
        return nullptr;
    }
    *ptr = *old;
    // The lines stay their owner's; the copy is the current state's own, not yet frozen.
    ptr->freelist = 0;
    ptr->freeobjman = 0;
    ptr->frozen = 0;
    if (!(ptr->prefixes = keytable_over(ptr, old)))
        return nullptr;
    return ptr;
}

// The old way for a child whose table cannot be copied: a complete copy with lines of its own.
int replace_by_copy(Preset *chain, int index, Preset *old)
{
    if (!preset_own_outerlist(chain))
        return 0;
    Preset *mine = preset_copy(old);
    if (!mine)
        return 0;
    if (chain->freechildren) {
        // The chain frees the lists it shows: the old list, still shown by the old child elsewhere,
        // goes to the manager, and the new one becomes the chain's instead of the child's.
        if (!preset_retire_lines(
                chain, static_cast<vector *>(vector_elementat(chain->childrenlist, index))))
            return 0;
        mine->freelist = 0;
    }
    vector_set_elementat(chain->children, mine, index);
    vector_set_elementat(chain->childrenlist, mine->copy, index);
    return 1;
}

// An unedited chain's children differ from its image only by the names they derived from the file
// name: reading a name marks only the child. A copy drops those, as a fast copy would, so that
// reading never changes what a save writes; such a child is made again from its lines.
int drop_derived_names(Preset *ptr)
{
    for (int i = 0; i < vector_length(ptr->children); i++) {
        Preset *child = preset_childat(ptr, i);
        if (!child || !child->edited)
            continue;
        vector *lines = static_cast<vector *>(vector_elementat(ptr->childrenlist, i));
        Preset *fresh =
            preset_new_objman_base(lines, ptr->filename, ptr->vars, 0, ptr->objman, ptr->basedir);
        if (!fresh)
            return 0;
        vector_set_elementat(ptr->children, fresh, i);
    }
    return 1;
}

} // namespace

#ifndef NDEBUG
void preset_freeze_children(Preset *chain)
{
    for (int i = 0; chain->children && i < vector_length(chain->children); i++)
        preset_freeze(static_cast<Preset *>(vector_elementat(chain->children, i)));
}
#endif

Preset *preset_sharedcopy(Preset *old)
{
    if (!old->children)
        return preset_copy(old);
    // Both chains hold the same children from here on.
    preset_freeze(old);
    preset_freeze_children(old);
    Preset *ptr =
        preset_new_objman_base(nullptr, old->filename, old->vars, 0, old->objman, old->basedir);
    if (!ptr)
        return nullptr;
    ptr->children = copy_pointers(old->children);
    // Most edits change one child, not the list of line lists: both chains show the same one until
    // either changes it.
    if (ptr->children && preset_lend_outerlist(old)) {
        ptr->childrenlist = old->childrenlist;
        ptr->sharedlist = SHARED_BORROWED;
    }
    if (!ptr->childrenlist) {
        // Left to the manager as an empty single preset, which nothing refers to.
        vector_free(ptr->children);
        ptr->children = nullptr;
        out_oom(old->err);
        return nullptr;
    }
    ptr->freechildren = 0;
    ptr->repeatchain = old->repeatchain;
    // The lists are the old chain's, so they are an exact image exactly when they were there.
    ptr->edited = old->edited;
    if (!ptr->edited && !drop_derived_names(ptr))
        return nullptr;
    return ptr;
}

int preset_unshare_child(Preset *chain, int index)
{
    Preset *old = preset_childat(chain, index);
    if (!old)
        return 1;
    Preset *mine = old->children ? nullptr : clone_child(old);
    if (!mine)
        return replace_by_copy(chain, index, old);
    // The line list in `childrenlist` stays: it is the clone's lines as well.
    vector_set_elementat(chain->children, mine, index);
    return 1;
}

int preset_unshare_list(Preset *chain, const int *list, int len)
{
    for (int i = 0; list && i < len; i++)
        if (!preset_unshare_child(chain, list[i]))
            return 0;
    return 1;
}

Preset *preset_namedchild(Preset *chain, int index)
{
    Preset *child = preset_childat(chain, index);
    if (!child || child->name)
        return child;
    // Cached from the child's own record, the name is the same in every state sharing the child.
    if (preset_get(child, "PresetName", 0) &&
        (child->name = preset_forlabel_follow(child, "PresetName", 0)))
        return child;
    // Otherwise reading the name writes one into the child, which must be this chain's own first.
    if (!preset_unshare_child(chain, index))
        return nullptr;
    return preset_childat(chain, index);
}

int preset_share_prepare_save(Preset *chain)
{
    if (!chain->children || chain->repeatchain < 0 || vector_length(chain->children) == 0)
        return 1;
    if (preset_repeatchain_real(chain) == chain->repeatchain)
        return 1;
    return preset_unshare_child(chain, 0);
}

int preset_shared_import_list(Preset *ptr, vector *list, int havechildren, int pos)
{
    if (!ptr->children || ptr->freechildren)
        return preset_import_list(ptr, list, havechildren, pos, nullptr, 0);
    int before = vector_length(ptr->children);
    // Appended as the chain's own lists for the moment, then handed to the manager one by one.
    ptr->freechildren = 1;
    int added = preset_import_list(ptr, list, havechildren, -1, nullptr, 0);
    ptr->freechildren = 0;
    int count = vector_length(ptr->children);
    for (int i = before; i < count; i++) {
        vector *lines = static_cast<vector *>(vector_elementat(ptr->childrenlist, i));
        if (!preset_retire_lines(ptr, lines)) {
            // Children whose lists nobody owns cannot stay: drop them and free their lists.
            for (int k = count - 1; k >= i; k--) {
                vector_free(static_cast<vector *>(vector_elementat(ptr->childrenlist, k)));
                vector_remove_elementat(ptr->children, k);
                vector_remove_elementat(ptr->childrenlist, k);
            }
            return 0;
        }
    }
    if (!added)
        return 0;
    if (pos >= 0 && pos < before && !preset_swap(ptr, pos, before))
        return 0;
    return added;
}

int preset_shared_import(Preset *ptr, const char *filename, int pos)
{
    int havechildren = 0;
    vector *list = openfile(filename, &havechildren, ptr->objman);
    if (!list)
        return 0;
    return preset_shared_import_list(ptr, list, havechildren, pos);
}
