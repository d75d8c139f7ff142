// The main window's state and commands: file flows with their prompts, Edit commands routed by
// focus, the display calls of the bridge, the title and the selection label.
#include "form1.h"

#include "about.h"
#include "app.h"
#include "findbar.h"
#include "icon.h"
#include "listselection.h"
#include "presetlist.h"
#include "recentfiles.h"
#include "timeline.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextLayout>

namespace {

constexpr int errlen = 1024;

// Dialogs start in the folder of the file last chosen, Save As at the document itself.
FileDialogRequest openPresetDialog()
{
    return {QStringLiteral("Orvane Chain Preset (*.txt)|*.txt"), QStringLiteral("txt"),
            app::lastFolder()};
}

FileDialogRequest saveAsDialog(const QString &docName)
{
    return {QStringLiteral("Orvane Chain Preset (*.txt)|*.txt"), QStringLiteral("txt"),
            docName.isEmpty() ? app::lastFolder() : docName};
}

FileDialogRequest importPresetDialog()
{
    return {QStringLiteral("Orvane Preset (*.txt)|*.txt"), QStringLiteral("txt"),
            app::lastFolder()};
}

// A data file or folder beside the executable (build or relocated tree), else in the data folder
// of an install under a prefix, found from the executable so that a moved install finds it too.
QString dataPath(const QString &name)
{
    const QDir exeFolder(app::toolkit().executableFolder());
    const QString beside = exeFolder.filePath(name);
    const QString installed =
        QDir::cleanPath(exeFolder.filePath(QStringLiteral("../share/catenix/") + name));
    return !QFileInfo::exists(beside) && QFileInfo::exists(installed) ? installed : beside;
}

// Base presets are read as the directory text followed directly by the name.
QString baseDirectory()
{
    return dataPath(QStringLiteral("Preset Collections")) + QLatin1Char('/');
}

QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

} // namespace

Form1::Form1() : doc(this, baseDirectory())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Linkora"));
    setWindowIcon(appIcon());
    buildControls();
    app::forms().append(this);
    fieldEnabled = true;
    havedoc = false;
    setFieldEnabled(false);
    shortName.clear();
    docName.clear();
    qApp->installEventFilter(this);
}

Form1::~Form1()
{
    // A window destroyed without closing (start-up discard, tests) must not stay listed.
    app::forms().removeAll(this);
}

Form1 *Form1::newForm()
{
    auto *form = new Form1();
    form->showDocument();
    return form;
}

void Form1::showDocument()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void Form1::discard()
{
    app::forms().removeAll(this);
    doc.freeDoc();
    isclosed = true;
    deleteLater();
}

Selection Form1::selection() const { return convertSelection(presetsList); }

void Form1::selectChildren(const Selection &rows)
{
    selectIndices(presetsList, rows.data(), static_cast<int>(rows.size()));
}

void Form1::setCurrentChild(int row)
{
    presetsList->selectionModel()->setCurrentIndex(presetsList->model()->index(row, 0),
                                                   QItemSelectionModel::NoUpdate);
}

int Form1::openfile(const QString &fileName)
{
    setMsg(QString());
    char err[errlen] = "";
    if (doc.openFile(fileName, err, errlen, selection())) {
        havedoc = true;
        recent::add(fileName);
        return 1;
    }
    havedoc = false;
    return 0;
}

void Form1::setMsg(const QString &text) { msgLabel->setText(text); }

QString Form1::message() const { return msgLabel->text(); }

// A display change commits nothing while the bridge fills the controls.
void Form1::suspendUpdates() { suspendupdates++; }

void Form1::resumeUpdates() { suspendupdates--; }

void Form1::setSelectionLabel(const QString &text)
{
    selectionText = text;
    showSelectionText();
}

// The selection label's text broken into lines at its width, the last of its lines ending in an
// ellipsis when the text goes on. The label shows the lines as they are: wrapping them again
// itself would lay out the text a second time on every selection change.
void Form1::showSelectionText()
{
    const QFont font = selectionLabel->font();
    const int width = std::max(selectionLabel->contentsRect().width(), 1);
    // No line holds more characters than glyphs of the narrowest width fill.
    const qsizetype bound = (width / narrowestAdvance() + 1) * selectionLabelLines + 1;
    // Shaping is most of the work of a selection change, so a first layout takes only what glyphs
    // of average width fill, with a line to spare; the bound is laid out when names of narrow
    // glyphs leave that short.
    const int average = std::max(QFontMetrics(font).averageCharWidth(), 1);
    const qsizetype guess = (width / average + 1) * (selectionLabelLines + 1);
    QStringList lines;
    if (guess >= bound || !breakSelectionText(guess, false, width, lines))
        breakSelectionText(bound, true, width, lines);
    selectionLabel->setText(lines.join(QLatin1Char('\n')));
}

// Breaks the first `length` characters of the selection text into the label's lines: the lines
// before the last as they fall, the last elided. Unless `enough`, false when they are not the
// whole text and the last line does not run past them: the lines before it might then fall
// otherwise in the whole text.
bool Form1::breakSelectionText(qsizetype length, bool enough, int width, QStringList &lines) const
{
    const QFont font = selectionLabel->font();
    const QString shown = selectionText.left(length);
    const bool whole = enough || shown.size() == selectionText.size();
    lines.clear();
    QTextLayout layout(shown, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == selectionLabelLines - 1) {
            const QString rest =
                enough ? selectionText.mid(line.textStart(), length) : shown.mid(line.textStart());
            const QString last = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            layout.endLayout();
            if (!whole && last == rest)
                return false;
            lines << last;
            return true;
        }
        QString text = shown.mid(line.textStart(), line.textLength());
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1); // the space the line breaks at
        lines << text;
    }
    layout.endLayout();
    return whole;
}

// The narrowest glyph a name is likely to hold, in the selection label's font; measured once a
// font, since every selection change asks.
int Form1::narrowestAdvance() const
{
    const QFont font = selectionLabel->font();
    if (narrowest > 0 && font == narrowestFont)
        return narrowest;
    const QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(QLatin1Char(' '));
    for (const QChar c : QStringLiteral(".,:;'|!iIlj"))
        width = std::min(width, metrics.horizontalAdvance(c));
    narrowestFont = font;
    return narrowest = std::max(width, 1);
}

qsizetype Form1::selectionLabelCapacity() const
{
    const QScreen *screen = selectionLabel->screen();
    const int width = screen ? screen->virtualSize().width() : 8192;
    // Those glyphs packed edge to edge on every line of the widest label the screen allows.
    return (width / narrowestAdvance() + 1) * selectionLabelLines;
}

void Form1::setPresetCount(int n)
{
    presetCountLabel->setText(n == 1 ? QStringLiteral("1 preset")
                                     : QString::number(n) + QStringLiteral(" presets"));
}

void Form1::setRuntime(const QString &text)
{
    infiniteloop = text == QStringLiteral("forever");
    runTimeLabel->setText(QStringLiteral("Estimated time ") + text);
    runTimeLabel->setStyleSheet(infiniteloop ? QStringLiteral("color: red;") : QString());
}

void Form1::setDocName(const QString &name)
{
    if (name != docName)
        shortName.clear();
    docName = name;
    updateTitle();
}

void Form1::setDocName(const QString &name, bool edit)
{
    edited = edit;
    setDocName(name);
}

void Form1::setEdited(bool flag)
{
    edited = flag;
    updateTitle();
}

QString Form1::getShort() const
{
    return shortName.isEmpty() ? QStringLiteral("Untitled") : shortName;
}

void Form1::updateTitle()
{
    if (!docName.isEmpty() && shortName.isEmpty()) {
        // Paths from this system use '/', names typed in elsewhere may use '\'.
        const qsizetype cut =
            std::max(docName.lastIndexOf(QLatin1Char('\\')), docName.lastIndexOf(QLatin1Char('/')));
        shortName = docName.mid(cut + 1);
    }
    QString title = getShort();
    if (edited)
        title += QStringLiteral(" (Edited)");
    setWindowTitle(title + QStringLiteral(" - Linkora"));
}

void Form1::reload()
{
    QStringList all;
    Enumerator names(doc);
    for (QString name = names.next(); !name.isEmpty(); name = names.next())
        all.append(name);
    // One insertion and one repaint for the whole list, however long the chain.
    presetsList->setUpdatesEnabled(false);
    presetsList->clear();
    presetsList->addItems(all);
    presetsList->setUpdatesEnabled(true);
    // Every change of the chain's shape told the times what moved; a list of another length is
    // another chain or state, whose times are read anew.
    ChainTimes &times = doc.chainTimes();
    if (times.rows() != presetsList->count())
        times.reset(presetsList->count());
    showTimes();
}

void Form1::showTimes()
{
    presetsList->viewport()->update();
    timeline->update();
}

QString Form1::item_at(int i) const
{
    const QListWidgetItem *item = presetsList->item(i);
    return item ? item->text() : QString();
}

void Form1::restoreState(int editedFlag, const int *sel_list, int sel_count)
{
    // The library's array may be replaced by the refresh below: keep a copy.
    const Selection sel(sel_list, sel_list + (sel_list ? sel_count : 0));
    edited = editedFlag != 0;
    if (edited)
        havedoc = true;
    reload();
    setDocName(doc.filename());
    selectIndices(presetsList, sel.data(), static_cast<int>(sel.size()));
    setRuntime(doc.runtime());
    if (doc.handle())
        setRepeatChain(doc.repeatChain());
}

void Form1::aboutClosed()
{
    haveabout = false;
    about = nullptr;
}

void Form1::openCommand()
{
    setMsg(QString());
    const QString path = app::toolkit().openFileDialog(this, openPresetDialog());
    if (path.isEmpty())
        return;
    app::rememberFolder(path);
    openPath(path);
}

void Form1::openPath(const QString &path)
{
    const QList<Form1 *> snapshot = app::forms();
    for (Form1 *form : snapshot) {
        if (form->docName == path) {
            form->showDocument();
            return;
        }
    }
    if (havedoc) {
        auto *form = new Form1();
        form->openfile(path);
        form->showDocument();
        return;
    }
    openfile(path);
}

void Form1::openRecent(const QString &path)
{
    setMsg(QString());
    if (!QFileInfo::exists(path)) {
        recent::remove(path);
        setMsg(path + QStringLiteral(" no longer exists: removed from the recent files"));
        return;
    }
    openPath(path);
}

void Form1::saveCommand()
{
    setMsg(QString());
    if (!commitFocusedField())
        return;
    if (checkLoop() != Answer::Ok)
        return;
    if (!docName.isEmpty())
        saveNamed();
    else
        saveAs(false);
}

int Form1::saveNamed()
{
    const int r = doc.save(selection());
    if (r)
        recent::add(docName);
    return r;
}

Answer Form1::saveAs(bool dochecks)
{
    setMsg(QString());
    if (!commitFocusedField())
        return Answer::Cancel;
    if (dochecks && checkLoop() != Answer::Ok)
        return Answer::Cancel;
    const QString path = app::toolkit().saveFileDialog(this, saveAsDialog(docName));
    if (path.isEmpty())
        return Answer::Cancel;
    app::rememberFolder(path);
    if (!doc.saveAs(path, selection()))
        return Answer::No;
    recent::add(path);
    return Answer::Ok;
}

Answer Form1::checkLoop()
{
    if (!havedoc) {
        app::toolkit().messageBox(this, {QStringLiteral("No preset to save"),
                                         QStringLiteral("Saving ") + getShort(), Buttons::Ok,
                                         Answer::Ok, false});
        return Answer::Cancel;
    }
    if (infiniteloop) {
        const Answer answer = app::toolkit().messageBox(
            this, {QStringLiteral("This chained preset ") + quoted(getShort()) +
                       QStringLiteral(" has an infinite loop. Do you still want to save preset?"),
                   getShort() + QStringLiteral(" - Edited"), Buttons::YesNo, Answer::No, true});
        return answer == Answer::Yes ? Answer::Ok : Answer::Cancel;
    }
    return Answer::Ok;
}

bool Form1::saveOnClose()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    const Answer answer = app::toolkit().messageBox(
        this, {QStringLiteral("Do you want to save changes made to preset ") + quoted(getShort()) +
                   QStringLiteral("? Your changes will be lost if you don't save them."),
               getShort() + QStringLiteral(" - Edited"), Buttons::YesNoCancel, Answer::Yes, true});
    switch (answer) {
    case Answer::No:
        edited = false;
        return true;
    case Answer::Yes:
        setMsg(QString());
        if (!docName.isEmpty())
            return saveNamed() != 0;
        return saveAs(true) == Answer::Ok;
    default:
        return false;
    }
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (isclosed) {
        event->accept();
        return;
    }
    // A typed value would otherwise vanish with the window, unasked.
    if (!commitFocusedField()) {
        event->ignore();
        return;
    }
    if (edited && !saveOnClose()) {
        event->ignore();
        return;
    }
    event->accept();
    app::forms().removeAll(this);
    if (about)
        about->close();
    doc.freeDoc();
    isclosed = true;
    if (app::forms().isEmpty())
        app::toolkit().endProgram();
}

void Form1::exitCommand()
{
    const QList<Form1 *> snapshot = app::forms();
    for (Form1 *form : snapshot) {
        form->close();
        if (!form->isclosed)
            return;
    }
    if (app::forms().isEmpty())
        app::toolkit().endProgram();
}

void Form1::helpCommand()
{
    const QString page = dataPath(QStringLiteral("catenix_help/catenixhelp.html"));
    // Nothing else reports a missing page or handler, so say it where messages go.
    if (!QFileInfo::exists(page) || !app::toolkit().openWithSystemHandler(page))
        setMsg(QStringLiteral("Unable to open help page ") + page);
}

void Form1::aboutCommand()
{
    setMsg(QString());
    if (!haveabout || !about) {
        haveabout = true;
        about = new About(this);
        // Over its window, not wherever the desktop puts new windows.
        about->move(frameGeometry().center() - about->rect().center());
    }
    about->show();
    about->raise();
    about->activateWindow();
}

QWidget *Form1::focusedTextField() const
{
    QWidget *focus = focusWidget();
    if (qobject_cast<QPlainTextEdit *>(focus))
        return focus;
    // The line edit inside an editable combo box is not a plain text field.
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        if (!qobject_cast<QComboBox *>(line->parentWidget()))
            return focus;
    return nullptr;
}

bool Form1::listFocused() const { return focusWidget() == presetsList; }

template <typename Op> static void onTextField(QWidget *field, Op op)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        op(line);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        op(text);
}

void Form1::undoCommand()
{
    setMsg(QString());
    if (QWidget *field = focusedTextField())
        onTextField(field, [](auto *f) { f->undo(); });
    else if (listFocused())
        doc.undo(selection());
}

void Form1::redoCommand()
{
    setMsg(QString());
    // The redo refills the settings: what is typed in the focused field goes first, or stays.
    if (!commitFocusedField())
        return;
    doc.redo();
}

void Form1::cutCommand()
{
    setMsg(QString());
    if (QWidget *field = focusedTextField())
        onTextField(field, [](auto *f) { f->cut(); });
    else
        doc.cutSelection(selection());
}

void Form1::copyCommand()
{
    setMsg(QString());
    if (QWidget *field = focusedTextField())
        onTextField(field, [](auto *f) { f->copy(); });
    else
        doc.copySelection(selection());
}

void Form1::pasteCommand()
{
    setMsg(QString());
    if (QWidget *field = focusedTextField())
        onTextField(field, [](auto *f) { f->paste(); });
    else if (doc.paste(selection(), beforeCB->isChecked()))
        havedoc = true;
}

void Form1::deleteCommand()
{
    setMsg(QString());
    if (!focusedTextField())
        deletePresetClicked();
}

void Form1::selectAllCommand()
{
    setMsg(QString());
    if (QWidget *field = focusedTextField())
        onTextField(field, [](auto *f) { f->selectAll(); });
    else if (listFocused())
        presetsList->selectAll();
}

void Form1::addPresetClicked()
{
    setMsg(QString());
    const QStringList files = app::toolkit().openFilesDialog(this, importPresetDialog());
    if (files.isEmpty())
        return;
    app::rememberFolder(files.first());
    if (doc.importPresets(files, selection(), beforeCB->isChecked()))
        havedoc = true;
}

void Form1::deletePresetClicked()
{
    if (selection().empty()) {
        setMsg(QStringLiteral("No preset selected"));
        return;
    }
    setMsg(QString());
    doc.deleteSelection(selection());
}

void Form1::upPresetClicked()
{
    if (selection().empty()) {
        setMsg(QStringLiteral("No preset selected"));
        return;
    }
    setMsg(QString());
    doc.moveUpSelection(selection());
}

void Form1::downPresetClicked()
{
    if (selection().empty()) {
        setMsg(QStringLiteral("No preset selected"));
        return;
    }
    setMsg(QString());
    doc.moveDownSelection(selection());
}

void Form1::filesDropped(const QStringList &files)
{
    if (doc.importPresets(files, selection(), beforeCB->isChecked()))
        havedoc = true;
}

void Form1::childrenDropped(int pos)
{
    setMsg(QString());
    doc.moveChildren(selection(), pos);
}

void Form1::findCommand()
{
    setMsg(QString());
    findBar->open();
}

// The keys move the children the list shows selected: a value typed for them is kept first.
void Form1::moveUpCommand()
{
    if (commitFocusedField())
        upPresetClicked();
}

void Form1::moveDownCommand()
{
    if (commitFocusedField())
        downPresetClicked();
}

// A combo box opens its list with Alt+Up and Alt+Down, as everywhere else.
bool Form1::movesKeepTheirKey(const QKeySequence &pressed) const
{
    if (pressed != moveUpMenuItem->shortcut() && pressed != moveDownMenuItem->shortcut())
        return false;
    for (QWidget *w = focusWidget(); w; w = w->parentWidget())
        if (qobject_cast<QComboBox *>(w))
            return true;
    return false;
}

// Menu shortcuts reach the Edit commands wherever the focus is, so that the commands can route
// by focus. Plain text fields keep their own editing keys, except the document's redo.
bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (settingsEvent(watched, event))
        return true;
    if (watched == selectionLabel && event->type() == QEvent::Resize)
        showSelectionText();
    if (event->type() == QEvent::Show && settingsGroups.contains(watched))
        static_cast<QGroupBox *>(watched)->setEnabled(fieldEnabled);
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    if (movesKeepTheirKey(pressed)) {
        event->accept(); // overridden: the key goes to the combo box
        return true;
    }
    bool textField = focusedTextField() != nullptr;
    auto *combo = qobject_cast<QComboBox *>(focusWidget());
    const bool textEntry =
        qobject_cast<QLineEdit *>(focusWidget()) || (combo && combo->isEditable());
    bool isEditingKey = false;
    for (QAction *action : {undoToolStripMenuItem, redoToolStripMenuItem, cutMenuItem, copyMenuItem,
                            pasteMenuItem, deleteMenuItem, selectAllMenuItem}) {
        if (action->shortcut() != pressed)
            continue;
        isEditingKey = true;
        if (action == redoToolStripMenuItem)
            textField = false;
        // The Delete key edits the text of any text entry, a combo box's included.
        if (action == deleteMenuItem && textEntry)
            return false;
    }
    if (!isEditingKey || textField)
        return false;
    event->ignore(); // not overridden: the menu's shortcut runs
    return true;
}
