// Conversions between a list widget's selection model and ascending child indices.
#include "listselection.h"

#include <QItemSelection>
#include <QListWidget>

#include <algorithm>

Selection convertSelection(const QListWidget *listbox)
{
    // The model's ranges, not each item in turn: a large selection is usually one range.
    Selection list;
    const QItemSelectionModel *model = listbox->selectionModel();
    if (!model)
        return list;
    const int rows = listbox->count();
    for (const QItemSelectionRange &range : model->selection()) {
        const int last = std::min(range.bottom(), rows - 1);
        for (int i = std::max(range.top(), 0); i <= last; i++)
            if (listbox->item(i)->flags() & Qt::ItemIsSelectable)
                list.push_back(i);
    }
    // Ranges come in selection order and may overlap.
    if (!std::is_sorted(list.begin(), list.end()))
        std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

void selectIndices(QListWidget *listbox, const int *indices, int count)
{
    // One range per run of neighbours: the model merges single rows slowly, by the thousand.
    QItemSelection selection;
    const QAbstractItemModel *model = listbox->model();
    const int rows = listbox->count();
    for (int i = 0; i < count; i++) {
        const int first = indices[i];
        if (first < 0 || first >= rows)
            continue;
        int last = first;
        while (i + 1 < count && indices[i + 1] == last + 1 && last + 1 < rows) {
            last++;
            i++;
        }
        selection.select(model->index(first, 0), model->index(last, 0));
    }
    listbox->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}
