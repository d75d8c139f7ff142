// The selection of a list of children, between the list widget and the bridge's `Selection`.
#ifndef CATENIX_LISTSELECTION_H
#define CATENIX_LISTSELECTION_H

#include "documentview.h"

class QListWidget;

// The selectable rows the list has selected, ascending.
Selection convertSelection(const QListWidget *listbox);
// Selects exactly `indices` in one change of the list's selection.
void selectIndices(QListWidget *listbox, const int *indices, int count);

#endif
