// What the bridge shows of its document: messages, the list of children, the document's name and
// state, and the settings of the selected children. The bridge knows its window only as this, so
// that the window may include the bridge without the bridge including the window.
#ifndef CATENIX_DOCUMENTVIEW_H
#define CATENIX_DOCUMENTVIEW_H

#include "bridge_props.h"

#include <QString>

#include <vector>

// The list's selection as ascending child indices, for the length of one library call.
using Selection = std::vector<int>;

class DocumentView {
  public:
    virtual void setMsg(const QString &text) = 0;

    // The list of children and what is shown under it.
    virtual Selection selection() const = 0;
    // Selects exactly `rows` in one change of the selection (none: clears it).
    virtual void selectChildren(const Selection &rows) = 0;
    // The row the keyboard goes on from, leaving the selection as it is.
    virtual void setCurrentChild(int row) = 0;
    virtual QString item_at(int i) const = 0;
    // Refills the list from the document.
    virtual void reload() = 0;
    // Repaints the run times and starts beside the names and the timeline under the list.
    virtual void showTimes() = 0;
    virtual void setPresetCount(int n) = 0;
    virtual void setRuntime(const QString &text) = 0;

    // The document's name and edited flag, as the title shows them.
    virtual void setDocName(const QString &name) = 0;
    virtual void setDocName(const QString &name, bool edit) = 0;
    virtual void setEdited(bool flag) = 0;
    // Takes back the edited flag and the selection of the state an undo or redo reached.
    virtual void restoreState(int editedFlag, const int *sel_list, int sel_count) = 0;

    // The settings of the selected children.
#define DOCUMENT_VIEW_DOUBLE(key, setter, display, kind) virtual void display(double value) = 0;
#define DOCUMENT_VIEW_INT(key, setter, display, kind) virtual void display(int value) = 0;
#define DOCUMENT_VIEW_STRING(key, setter, display, reload)                                         \
    virtual void display(const QString &value) = 0;
    BRIDGE_DOUBLE_PROPS(DOCUMENT_VIEW_DOUBLE)
    BRIDGE_INT_PROPS(DOCUMENT_VIEW_INT)
    BRIDGE_STRING_PROPS(DOCUMENT_VIEW_STRING)
#undef DOCUMENT_VIEW_DOUBLE
#undef DOCUMENT_VIEW_INT
#undef DOCUMENT_VIEW_STRING
    virtual void setRepeatChain(int value) = 0;
    virtual void setTime(const QString &text) = 0;
    virtual void setSelectionLabel(const QString &text) = 0;
    // The most characters the selection label could show, were it as wide as the desktop.
    virtual qsizetype selectionLabelCapacity() const = 0;
    // Settings that follow the selection are usable only while children are selected.
    virtual void setFieldEnabled(bool flag) = 0;

    // While suspended, showing a value in a control commits nothing; suspensions nest.
    virtual void suspendUpdates() = 0;
    virtual void resumeUpdates() = 0;

  protected:
    ~DocumentView() = default;
};

// Suspends the updates of a view for the length of a scope.
class SuspendedUpdates {
  public:
    explicit SuspendedUpdates(DocumentView &view) : view(view) { view.suspendUpdates(); }
    ~SuspendedUpdates() { view.resumeUpdates(); }
    SuspendedUpdates(const SuspendedUpdates &) = delete;
    SuspendedUpdates &operator=(const SuspendedUpdates &) = delete;

  private:
    DocumentView &view;
};

#endif
