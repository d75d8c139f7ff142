// Selections as the document takes them: the sorted set of distinct child indices, whatever order
// or repeats the caller's array has, so that no operation walks a list that means something else.
#include <algorithm>
#include <cstring>

#include "doc_internal.h"
#include "xmalloc.h"

DocSelection::DocSelection(const int *list, int len)
{
    if (!list || len <= 0)
        return;
    // The common case, a selection as the list box reports it, is used as it is.
    if (std::adjacent_find(list, list + len, [](int a, int b) { return a >= b; }) == list + len) {
        list_ = list;
        len_ = len;
        return;
    }
    own_ = static_cast<int *>(xmalloc(sizeof(int) * static_cast<size_t>(len)));
    if (!own_) {
        failed_ = true;
        return;
    }
    memcpy(own_, list, sizeof(int) * static_cast<size_t>(len));
    std::sort(own_, own_ + len);
    list_ = own_;
    len_ = static_cast<int>(std::unique(own_, own_ + len) - own_);
}

DocSelection::~DocSelection() { xfree(own_); }

int DocSelection::fits(Preset *chain, Out *err) const
{
    if (!chain->children || len_ == 0)
        return 1;
    int count = vector_length(chain->children);
    // Sorted, so the ends tell.
    if (list_[0] >= 0 && list_[len_ - 1] < count)
        return 1;
    int bad = list_[0] < 0 ? list_[0] : list_[len_ - 1];
    return out_errf(err, 0, "Invalid selection: no child %d in a chain of %d", bad, count);
}

void DocSelection::clip(int count)
{
    const int *first = std::lower_bound(list_, list_ + len_, 0);
    const int *last = std::lower_bound(first, list_ + len_, count);
    len_ = static_cast<int>(last - first);
    list_ = len_ > 0 ? first : nullptr;
}
