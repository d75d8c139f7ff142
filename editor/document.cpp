// The document bridge: each window command becomes calls into the library, after which the view
// is refreshed and the selection put back where the children went.
#include "document.h"

#include "app.h"
#include "toolkit.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

constexpr int errlen = 1024;

// Bridges in the middle of a copy; an entry's index is the context of the copy callback.
std::mutex copyLock;
std::vector<Document *> docs;

const int *data(const Selection &list) { return list.empty() ? nullptr : list.data(); }

int count(const Selection &list) { return static_cast<int>(list.size()); }

// Where the selected children went after the library moved them by `offset` places in a list of
// `total`, or after `offset` children were inserted before them.
Selection shifted(Selection val, int offset, int total)
{
    const int len = count(val);
    if (offset != 0 && len > 0) {
        int limit = total - 1;
        for (int i = 0; i < len; i++, limit--) {
            if (offset < 0) {
                // An unbroken block at the top of the list stays where it is.
                if (val[i] > i)
                    val[i] += offset;
            } else {
                const int j = len - 1 - i;
                val[j] = val[j] >= limit ? limit : val[j] + offset;
            }
        }
    }
    return val;
}

} // namespace

bool convertFiles(const QStringList &files, std::vector<QByteArray> &out)
{
    out.clear();
    for (const QString &file : files) {
        QByteArray converted;
        if (!app::toolkit().to8bit(file, converted)) {
            out.clear();
            return false;
        }
        out.push_back(converted);
    }
    return true;
}

// Holds the refresh of the settings while a change refills the list and restores its selection,
// then refreshes them once for the selection the change ends with. On the way the list passes
// through an empty selection, which would disable the settings and take the focus out of them.
class Document::HeldRefresh {
  public:
    explicit HeldRefresh(Document &document) : doc(document) { doc.heldRefreshes++; }
    ~HeldRefresh()
    {
        if (--doc.heldRefreshes > 0 || !doc.refreshPending)
            return;
        doc.refreshPending = false;
        doc.selectionChanged(doc.view->selection());
    }
    HeldRefresh(const HeldRefresh &) = delete;
    HeldRefresh &operator=(const HeldRefresh &) = delete;

  private:
    Document &doc;
};

Document::Document(DocumentView *documentView, const QString &basedirectory)
    : view(documentView), base(basedirectory),
      times([this](int row) { return doc ? qint64(doc_runtimeat(doc, row)) : ChainTimes::endless; })
{
    QByteArray dir;
    app::toolkit().to8bit(base, dir);
    doc = doc_new(dir.constData());
}

Document::~Document() { freeDoc(); }

void Document::freeDoc()
{
    if (doc)
        doc_free(doc);
    doc = nullptr;
}

bool Document::haveDoc()
{
    if (doc)
        return true;
    // Either the window has closed or the document could not be created.
    view->setMsg(QStringLiteral("Out of memory"));
    return false;
}

QByteArray Document::copystring(const QString &text, bool *ok)
{
    QByteArray out;
    const bool converted = app::toolkit().to8bit(text, out);
    if (ok)
        *ok = converted;
    return out;
}

QString Document::fromLibrary(const char *text)
{
    return text ? app::toolkit().from8bit(text) : QString();
}

int Document::openFile(const QString &filename, char *err, int errsize, const Selection &list)
{
    if (!haveDoc())
        return 0;
    bool ok = false;
    const QByteArray name = copystring(filename, &ok);
    if (!ok) {
        view->setMsg(QStringLiteral("Unable to open preset file ") + filename);
        return 0;
    }
    if (!doc_openfile(doc, name.constData(), err, errsize, data(list), count(list))) {
        view->setMsg(fromLibrary(err));
        return 0;
    }
    times.reset(0); // another chain: the list's refill sizes the times anew
    reloadall(filename, true);
    return 1;
}

int Document::save(const Selection &list)
{
    if (!haveDoc())
        return 0;
    char err[errlen] = "";
    if (!doc_save(doc, err, errlen, data(list), count(list))) {
        view->setMsg(fromLibrary(err));
        return 0;
    }
    view->setMsg(QStringLiteral("Saved ") + filename());
    view->setEdited(false);
    return 1;
}

int Document::saveAs(const QString &filename, const Selection &list)
{
    if (!haveDoc())
        return 0;
    bool ok = false;
    const QByteArray name = copystring(filename, &ok);
    if (!ok) {
        view->setMsg(QStringLiteral("Unable to open ") + filename);
        return 0;
    }
    char err[errlen] = "";
    if (!doc_saveas(doc, name.constData(), err, errlen, data(list), count(list))) {
        view->setMsg(fromLibrary(err));
        return 0;
    }
    view->setMsg(QStringLiteral("Saved ") + filename);
    view->setDocName(filename, false);
    return 1;
}

QString Document::filename() { return doc ? fromLibrary(doc_filename(doc)) : QString(); }

int Document::repeatChain() { return doc ? doc_repeatchain(doc) : INT_MIN; }

QString Document::runtime()
{
    if (!doc)
        return QString();
    char str[errlen] = "";
    return fromLibrary(doc_runtimestr(doc, str));
}

void Document::reloadall(const QString &docName, bool setname)
{
    if (!haveDoc())
        return;
    int edited = 0;
    int selcount = 0;
    doc_appstate(doc, &edited, &selcount, nullptr, nullptr);
    view->setPresetCount(doc_childrencount(doc));
    view->reload();
    if (setname)
        view->setDocName(docName, edited != 0);
    else
        view->setEdited(edited != 0);
    view->setRuntime(runtime());
    view->setRepeatChain(doc_repeatchain(doc));
}

namespace {

// Every setting of one selection, read before any is shown.
struct Values {
#define VALUES_DOUBLE(key, setter, display, kind) double key = NAN;
#define VALUES_INT(key, setter, display, kind) int key = INT_MIN;
#define VALUES_STRING(key, setter, display, reload) QString key;
    BRIDGE_DOUBLE_PROPS(VALUES_DOUBLE)
    BRIDGE_INT_PROPS(VALUES_INT)
    BRIDGE_STRING_PROPS(VALUES_STRING)
#undef VALUES_DOUBLE
#undef VALUES_INT
#undef VALUES_STRING
    QString time;
    int repeatchain = INT_MIN;
};

} // namespace

void Document::selectionChanged(const Selection &list)
{
    if (refreshing)
        return;
    if (heldRefreshes) {
        refreshPending = true;
        return;
    }
    const QScopedValueRollback<bool> inRefresh(refreshing, true);
    const SuspendedUpdates suspended(*view);
    view->setMsg(QString());
    if (!doc) {
        // A closed window keeps what it showed.
    } else if (!list.empty()) {
        Values v;
        const int *arr = data(list);
        const int n = count(list);
        // A single preset lists its own name as the only item: read the preset itself. Over a
        // selection every setting is read in one walk over the children.
        const bool chain = doc_childrencount(doc) != 0;
        DocSettings shared{};
        if (chain)
            doc_settingschildren(doc, arr, n, &shared, sizeof shared);
#define READ_VALUE(key, setter, display, kind) v.key = chain ? shared.key : doc_##key(doc);
#define READ_STRING(key, setter, display, reload)                                                  \
    v.key = fromLibrary(chain ? shared.key : doc_##key(doc));
        BRIDGE_DOUBLE_PROPS(READ_VALUE)
        BRIDGE_INT_PROPS(READ_VALUE)
        BRIDGE_STRING_PROPS(READ_STRING)
        v.time = selectionTime(list);
        v.repeatchain = doc_repeatchain(doc);
#undef READ_VALUE
#undef READ_STRING
#define SHOW_VALUE(key, setter, display, kind) view->display(v.key);
        BRIDGE_DOUBLE_PROPS(SHOW_VALUE)
        BRIDGE_INT_PROPS(SHOW_VALUE)
        BRIDGE_STRING_PROPS(SHOW_VALUE)
#undef SHOW_VALUE
        view->setTime(v.time);
        view->setRepeatChain(v.repeatchain);
        setSelectionLabel(list);
    } else {
        view->setRunFor(NAN);
        view->setRepeatChain(doc_repeatchain(doc));
        view->setRepeatSequence(INT_MIN);
        view->setName(QString());
        view->setNotes(QString());
        setSelectionLabel(list);
    }
}

void Document::setSelectionLabel(const Selection &list)
{
    if (list.empty()) {
        view->setSelectionLabel(QStringLiteral("No child presets selected"));
        view->setFieldEnabled(false);
        return;
    }
    QString text = QStringLiteral("Edits above will affect the following ") +
                   QString::number(list.size()) + QStringLiteral(" child presets: ");
    // Names past what the label could ever show are left out: wrapping tens of thousands of
    // characters on every selection change would make large selections crawl.
    const qsizetype capacity = view->selectionLabelCapacity();
    for (std::size_t i = 0; i < list.size() && text.size() <= capacity; i++) {
        if (i != 0)
            text += QStringLiteral(", ");
        text += view->item_at(list[i]);
    }
    view->setSelectionLabel(text);
    view->setFieldEnabled(true);
}

int Document::insertionPosition(const Selection &list, bool before) const
{
    if (list.empty())
        return -1;
    return before ? list.front() : list.back() + 1;
}

void Document::afterInsert(const Selection &list, int pos, int added, bool before)
{
    HeldRefresh held(*this);
    times.inserted(pos, added);
    reloadall();
    view->selectChildren(shifted(list, before ? added : 0, doc_childrencount(doc)));
}

int Document::importPresets(const QStringList &fileNames, const Selection &list, bool before)
{
    if (!haveDoc())
        return 0;
    const int pos = insertionPosition(list, before);
    std::vector<QByteArray> files;
    if (!convertFiles(fileNames, files))
        return 0;
    std::vector<const char *> names;
    for (const QByteArray &file : files)
        names.push_back(file.constData());
    char err[errlen] = "";
    int added = 0;
    const int r = doc_importfiles(doc, names.data(), static_cast<int>(names.size()), pos, err,
                                  errlen, data(list), count(list), before ? 1 : 0, &added);
    if (added != 0)
        afterInsert(list, pos, added, before);
    // After the refresh, so that the reason of a partial import stays visible.
    if (r == 0)
        view->setMsg(fromLibrary(err));
    return r;
}

int Document::paste(const Selection &list, bool before)
{
    if (!haveDoc())
        return 0;
    Toolkit &tk = app::toolkit();
    const QString clip = tk.clipboardHasText() ? tk.clipboardText() : QString();
    const QString trimmed = clip.trimmed();
    if (trimmed.isEmpty()) {
        view->setMsg(QStringLiteral("Nothing in ClipBoard"));
        return 0;
    }
    // Presets start with a quoted record; other text would only get a message about lines.
    if (!trimmed.startsWith(QLatin1Char('"'))) {
        view->setMsg(QStringLiteral("No presets in ClipBoard"));
        return 0;
    }
    QByteArray text = copystring(clip);
    // Text copied from an editor often stops short of the last line end, which the reader needs.
    if (!text.endsWith('\n'))
        text += "\r\n";
    const int pos = insertionPosition(list, before);
    char err[errlen] = "";
    const int r = doc_paste(doc, text.constData(), pos, err, errlen, data(list), count(list));
    if (r == 0) {
        view->setMsg(fromLibrary(err));
        return 0;
    }
    afterInsert(list, pos, r, before);
    return 1;
}

void Document::saveCopyData(void *context, const char *copy_data)
{
    // Called by the library during doc_getcopydata, with copyLock held by copySelection.
    const auto index = reinterpret_cast<std::size_t>(context);
    if (index < docs.size())
        app::toolkit().setClipboardText(docs[index]->fromLibrary(copy_data));
}

bool Document::copySelection(const Selection &list)
{
    if (!haveDoc())
        return false;
    if (list.empty()) {
        view->setMsg(QStringLiteral("Nothing selected"));
        return false;
    }
    std::lock_guard<std::mutex> guard(copyLock);
    const std::size_t index = docs.size();
    docs.push_back(this);
    const int r = doc_getcopydata(doc, data(list), count(list), saveCopyData,
                                  reinterpret_cast<void *>(index));
    docs.pop_back();
    return r != 0;
}

bool Document::cutSelection(const Selection &list)
{
    if (!copySelection(list))
        return false;
    return deleteSelection(list);
}

bool Document::deleteSelection(const Selection &list)
{
    if (!haveDoc())
        return false;
    if (list.empty()) {
        view->setMsg(QStringLiteral("Nothing selected"));
        return false;
    }
    doc_deletechildren(doc, data(list), count(list));
    HeldRefresh held(*this);
    times.removed(list);
    reloadall();
    view->selectChildren({});
    return true;
}

// Moves the selected children one place (`step` -1 up, 1 down) and selects them where they went.
void Document::moveSelection(const Selection &list, int (*move)(Doc *, const int *, int), int step)
{
    if (!haveDoc())
        return;
    if (list.empty()) {
        view->setMsg(QStringLiteral("Nothing selected"));
        return;
    }
    if (move(doc, data(list), count(list))) {
        HeldRefresh held(*this);
        // The moved children and the neighbours they passed.
        times.changed(list.front() - 1, list.back() + 1);
        reloadall();
        view->selectChildren(shifted(list, step, doc_childrencount(doc)));
    }
}

void Document::moveUpSelection(const Selection &list) { moveSelection(list, doc_move_up, -1); }

void Document::moveDownSelection(const Selection &list) { moveSelection(list, doc_move_down, 1); }

bool Document::moveChildren(const Selection &list, int pos)
{
    if (!haveDoc())
        return false;
    const int total = doc_childrencount(doc);
    // A single preset, the only item of its list, has no children to move.
    if (list.empty() || total == 0)
        return false;
    int before = 0;
    int after = 0;
    doc_appstate(doc, nullptr, nullptr, &before, nullptr);
    if (!doc_movechildren(doc, data(list), count(list), pos)) {
        view->setMsg(fromLibrary(doc_lasterror(doc)));
        return false;
    }
    doc_appstate(doc, nullptr, nullptr, &after, nullptr);
    if (after == before)
        return false; // dropped where they stood
    // The block now starts after the children that were before `pos` and stayed.
    const int end = pos < 0 || pos > total ? total : pos;
    const auto stayed = std::lower_bound(list.begin(), list.end(), end) - list.begin();
    const int first = end - static_cast<int>(stayed);
    const int n = count(list);
    HeldRefresh held(*this);
    times.changed(std::min(first, list.front()), std::max(first + n - 1, list.back()));
    reloadall();
    Selection moved(list.size());
    for (int i = 0; i < n; i++)
        moved[static_cast<std::size_t>(i)] = first + i;
    view->selectChildren(moved);
    view->setCurrentChild(first);
    return true;
}

// After an undo or redo the window takes back the selection and edited flag of the state reached.
void Document::restoreAfterStep()
{
    HeldRefresh held(*this);
    times.reset(0); // another state: the list's refill sizes the times anew
    int edited = 0;
    int selcount = 0;
    const int *sel = doc_appstate(doc, &edited, &selcount, nullptr, nullptr);
    view->restoreState(edited, sel, sel ? selcount : 0);
    view->setDocName(filename());
    view->setPresetCount(doc_childrencount(doc));
}

int Document::undo(const Selection &list)
{
    if (!haveDoc())
        return 0;
    if (!doc_canundo(doc)) {
        view->setMsg(QStringLiteral("Nothing to undo"));
        return 0;
    }
    if (!doc_undo(doc, data(list), count(list))) {
        view->setMsg(QStringLiteral("Undo failed"));
        return 0;
    }
    restoreAfterStep();
    return 1;
}

int Document::redo()
{
    if (!haveDoc())
        return 0;
    if (!doc_canredo(doc)) {
        view->setMsg(QStringLiteral("Nothing to redo"));
        return 0;
    }
    if (!doc_redo(doc)) {
        view->setMsg(QStringLiteral("Redo failed"));
        return 0;
    }
    restoreAfterStep();
    return 1;
}

// Many numbers enter the run time (run for, repeats, dwell multiplier, spacer): after any of
// them the chain's time and the selection's are shown anew.
void Document::refreshTimes(const Selection &list)
{
    timesChanged(list);
    view->setRuntime(runtime());
    if (!list.empty())
        view->setTime(selectionTime(list));
}

QString Document::selectionTime(const Selection &list)
{
    // A single preset lists its own name as the only item: its time is the preset's.
    return fromLibrary(doc_childrencount(doc) != 0 ? doc_timechildren(doc, data(list), count(list))
                                                   : doc_time(doc));
}

template <typename T, typename Setter>
int Document::setNumber(T val, const Selection &list, Setter proc)
{
    if (!haveDoc())
        return 0;
    if (list.empty()) {
        view->setMsg(QStringLiteral("No items selected"));
        return 0;
    }
    const int r = proc(doc, val, data(list), count(list));
    if (r)
        refreshTimes(list);
    return r;
}

// The run times of the children a number changed are read again, and the starts after them.
void Document::timesChanged(const Selection &list)
{
    times.changed(list);
    view->showTimes();
}

int Document::setDouble(double val, const Selection &list, DoubleSetter proc)
{
    return setNumber(val, list, proc);
}

int Document::setInt(int val, const Selection &list, IntSetter proc)
{
    return setNumber(val, list, proc);
}

// Answers 0 whatever the library did: the window decides whether a text was committed by the
// selection alone (Form1::committed), so no caller reads the answer. It stays an int so that every
// property setter of the bridge has the same shape.
int Document::setStr(const QString &str, const Selection &list, bool reload, StrSetter proc)
{
    if (!haveDoc())
        return 0;
    // Multi-line notes are stored with the file's own CR LF line ends.
    QString lines = str;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray text = copystring(lines);
    view->setMsg(QString());
    if (list.empty()) {
        view->setMsg(QStringLiteral("No items selected"));
        return 0;
    }
    proc(doc, text.constData(), data(list), count(list));
    if (reload) {
        HeldRefresh held(*this);
        reloadall();
        view->selectChildren(list);
    }
    return 0;
}

#define DEFINE_DOUBLE_GEN(key, setter)                                                             \
    int Document::setter(double value, const Selection &list)                                      \
    {                                                                                              \
        return setDouble(value, list, doc_set##key);                                               \
    }
#define DEFINE_INT_GEN(key, setter)                                                                \
    int Document::setter(int value, const Selection &list)                                         \
    {                                                                                              \
        return setInt(value, list, doc_set##key);                                                  \
    }
#define DEFINE_DOUBLE_OWN(key, setter)
#define DEFINE_INT_OWN(key, setter)
#define DEFINE_DOUBLE(key, setter, display, kind) DEFINE_DOUBLE_##kind(key, setter)
#define DEFINE_INT(key, setter, display, kind) DEFINE_INT_##kind(key, setter)
#define DEFINE_STRING(key, setter, display, reload)                                                \
    int Document::setter(const QString &value, const Selection &list)                              \
    {                                                                                              \
        return setStr(value, list, reload, doc_set##key);                                          \
    }
BRIDGE_DOUBLE_PROPS(DEFINE_DOUBLE)
BRIDGE_INT_PROPS(DEFINE_INT)
BRIDGE_STRING_PROPS(DEFINE_STRING)

int Document::setRepeatChain(int value, const Selection &list)
{
    return setInt(value, list, doc_setrepeatchain);
}

int Document::setSequence(int value, const Selection &list)
{
    if (!haveDoc())
        return 0;
    if (list.empty()) {
        view->setMsg(QStringLiteral("No items selected"));
        return 0;
    }
    const int r = doc_setrepeatsequence(doc, value, data(list), count(list));
    refreshTimes(list);
    return r;
}

Enumerator::Enumerator(Document &document)
{
    if (document.handle())
        docEnum = doc_enum_names(document.handle());
}

Enumerator::~Enumerator()
{
    if (docEnum)
        enum_free(docEnum);
}

QString Enumerator::next()
{
    if (!docEnum)
        return QString();
    const char *name = enum_next(docEnum);
    if (!name)
        return QString();
    if (!*name)
        return QStringLiteral("Untitled");
    return app::toolkit().from8bit(name);
}
