// The bridge between one main window and its library document: the only place where the
// editor calls the library.
#ifndef CATENIX_DOCUMENT_H
#define CATENIX_DOCUMENT_H

#include "bridge_props.h"
#include "chaintimes.h"
#include "documentview.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// File names as 8-bit strings; false (and nothing converted) when one cannot be converted.
bool convertFiles(const QStringList &files, std::vector<QByteArray> &out);

using DoubleSetter = int (*)(Doc *, double, const int *, int);
using IntSetter = int (*)(Doc *, int, const int *, int);
using StrSetter = int (*)(Doc *, const char *, const int *, int);

class Document {
  public:
    // `view` shows what the document holds; it outlives the bridge.
    Document(DocumentView *view, const QString &base);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    int openFile(const QString &filename, char *err, int errlen, const Selection &list);
    int save(const Selection &list);
    int saveAs(const QString &filename, const Selection &list);
    QString filename();
    QString runtime();
    // The chain's repeat count; INT_MIN without a document.
    int repeatChain();
    int undo(const Selection &list);
    int redo();

    void reloadall(const QString &docName, bool setname);
    void reloadall(const QString &docName) { reloadall(docName, true); }
    void reloadall() { reloadall(QString(), false); }

    void selectionChanged(const Selection &list);
    void setSelectionLabel(const Selection &list);

    // The edits of the chain act on the children of `list`, the list's selection, and select in
    // the view where those children went, or what was inserted.
    int importPresets(const QStringList &fileNames, const Selection &list, bool before);
    int paste(const Selection &list, bool before);
    bool copySelection(const Selection &list);
    bool cutSelection(const Selection &list);
    bool deleteSelection(const Selection &list);
    void moveUpSelection(const Selection &list);
    void moveDownSelection(const Selection &list);
    // Moves the children of `list` before child `pos` (the count of children: to the end) and
    // selects them there; false when nothing moved.
    bool moveChildren(const Selection &list, int pos);

    int setDouble(double val, const Selection &list, DoubleSetter proc);
    int setInt(int val, const Selection &list, IntSetter proc);
    int setStr(const QString &str, const Selection &list, bool reload, StrSetter proc);

#define BRIDGE_DECLARE_DOUBLE(key, setter, display, kind)                                          \
    int setter(double value, const Selection &list);
#define BRIDGE_DECLARE_INT(key, setter, display, kind) int setter(int value, const Selection &list);
#define BRIDGE_DECLARE_STRING(key, setter, display, reload)                                        \
    int setter(const QString &value, const Selection &list);
    BRIDGE_DOUBLE_PROPS(BRIDGE_DECLARE_DOUBLE)
    BRIDGE_INT_PROPS(BRIDGE_DECLARE_INT)
    BRIDGE_STRING_PROPS(BRIDGE_DECLARE_STRING)
#undef BRIDGE_DECLARE_DOUBLE
#undef BRIDGE_DECLARE_INT
#undef BRIDGE_DECLARE_STRING
    int setRepeatChain(int value, const Selection &list);

    // Frees the library document once; every later call finds no document and does nothing.
    void freeDoc();
    Doc *handle() const { return doc; }
    // Each child's run time and start, kept in step with every change made through the bridge.
    ChainTimes &chainTimes() { return times; }
    const QString &basedir() const { return base; }

    // The copy callback's way back to its bridge: entries live only during one copy.
    static void saveCopyData(void *context, const char *copy_data);

  private:
    class HeldRefresh;
    bool haveDoc();
    template <typename T, typename Setter> int setNumber(T val, const Selection &list, Setter proc);
    void refreshTimes(const Selection &list);
    QString selectionTime(const Selection &list);
    void restoreAfterStep();
    void moveSelection(const Selection &list, int (*move)(Doc *, const int *, int), int step);
    QByteArray copystring(const QString &text, bool *ok = nullptr);
    QString fromLibrary(const char *text);
    int insertionPosition(const Selection &list, bool before) const;
    void afterInsert(const Selection &list, int pos, int added, bool before);
    void timesChanged(const Selection &list);

    Doc *doc = nullptr;
    DocumentView *view = nullptr;
    // A refresh of the settings under way: the changes it shows in the controls are not
    // selection changes.
    bool refreshing = false;
    // While above 0, selection changes only mark the settings for one refresh afterwards.
    int heldRefreshes = 0;
    bool refreshPending = false;
    QString base;
    ChainTimes times;
};

// Walks the names that the window's list shows.
class Enumerator {
  public:
    explicit Enumerator(Document &document);
    ~Enumerator();
    Enumerator(const Enumerator &) = delete;
    Enumerator &operator=(const Enumerator &) = delete;
    QString next(); // "" at the end; an unnamed child reads "Untitled"

  private:
    DocEnum *docEnum = nullptr;
};

#endif
