// The shared fixtures: a settings folder of each test program's own, preset files written with
// CR LF, windows opened on them, and the list's names and selection as plain lists.
#include "fixtures.h"

#include "app.h"
#include "listselection.h"
#include "presetlist.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTest>

namespace {

// Settings, such as the recent files, go to a folder of each test program's own from before the
// first window: never into the user's configuration.
QTemporaryDir &settingsRoot()
{
    // A function-local static is built on first use, so the folder exists before the initializer
    // below reads it, whatever order namespace-scope objects are built in. QTemporaryDir removes
    // the folder when the program ends.
    static QTemporaryDir root;
    return root;
}

// This runs during static initialization, before main and so before any window reads settings.
// XDG_CONFIG_HOME covers settings found through the environment, and useSettingsFolder covers INI
// settings of the user scope.
[[maybe_unused]] const bool settingsRedirected = [] {
    qputenv("XDG_CONFIG_HOME", settingsRoot().path().toLocal8Bit());
    useSettingsFolder(settingsRoot().path());
    return true;
}();

} // namespace

void useSettingsFolder(const QString &folder)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

FakeToolkit &fake()
{
    static FakeToolkit toolkit;
    return toolkit;
}

void startScript(const QString &exeFolder)
{
    // reset comes first because it would clear the executable folder set on the next line.
    fake().reset();
    fake().exeFolder = exeFolder;
    // Every test uses the same fake instance; between tests it is only cleared, never replaced.
    app::setToolkit(&fake());
}

void WindowTestCase::init() { startScript(dir.path()); }

void WindowTestCase::cleanup()
{
    // Windows close before the check, so any question a closing window still asks is counted as
    // unanswered.
    closeAllWindows();
    QVERIFY2(fake().unanswered.isEmpty(), qPrintable(fake().unanswered.join(", ")));
}

void closeAllWindows()
{
    // The loop walks a copy of the window list taken before any window closes.
    const QList<Form1 *> windows = app::forms();
    for (Form1 *form : windows) {
        // An edited window asks whether to save when it closes, and that question would need a
        // scripted answer.
        form->edited = false;
        // Never resumed: whatever a field still holds is dropped, not committed.
        form->suspendUpdates();
        form->close();
    }
    // Posted DeferredDelete events are processed at once, so a window queued for deletion while
    // closing is destroyed before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray presetText(const QList<QStringList> &blocks)
{
    QByteArray text;
    for (const QStringList &records : blocks) {
        // Each block becomes quoted lines framed by [Preset] and [/Preset]; {{"PresetName=A"}}
        // gives three lines, each in double quotes and ended by CR LF.
        text += "\"[Preset]\"\r\n";
        for (const QString &record : records)
            text += "\"" + record.toLatin1() + "\"\r\n";
        text += "\"[/Preset]\"\r\n";
    }
    return text;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // When the file cannot be opened nothing is written, but the path is still returned, so the
    // failure shows later when the program opens it.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QStringList> numberedChildren(int n)
{
    QList<QStringList> children;
    for (int i = 0; i < n; i++)
        children.append({QStringLiteral("PresetName=C%1").arg(i),
                         QStringLiteral("Out1_Amplitude=%1").arg(i),
                         QStringLiteral("Loaded_Frequencies=100=60")});
    return children;
}

Form1 *windowOn(const QTemporaryDir &dir, const QList<QStringList> &blocks, const QString &name)
{
    auto *form = new Form1();
    form->show();
    // A failed open only logs the window's message, and the test goes on to fail on its own
    // checks.
    if (!form->openfile(writeFile(dir, name, presetText(blocks))))
        qWarning("open failed: %s", qPrintable(form->message()));
    return form;
}

void showActive(Form1 *form)
{
    form->show();
    QApplication::setActiveWindow(form);
    // Waits for the window system to activate the window, because keyboard shortcuts do not reach
    // an inactive window.
    if (!QTest::qWaitForWindowActive(form))
        qWarning("window not active");
}

void clickRow(Form1 *form, int row, Qt::KeyboardModifiers modifiers)
{
    QListWidget *list = presetsList(form);
    // The click goes to the viewport at the centre of the row, as a real click does, so selection
    // modifiers such as Ctrl act as they would for the user.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(list->item(row)).center());
}

PresetList *presetsList(const Form1 *form) { return widget<PresetList>(form, "presetsList"); }

QStringList listNames(const Form1 *form)
{
    QStringList names;
    for (int i = 0; i < presetsList(form)->count(); i++)
        names.append(presetsList(form)->item(i)->text());
    return names;
}

QList<int> selectedRows(const Form1 *form)
{
    QList<int> rows;
    // The form's selection is copied into a QList so that QCOMPARE can compare it with a list
    // literal.
    for (int index : form->selection())
        rows.append(index);
    return rows;
}

void selectRows(Form1 *form, const QList<int> &rows)
{
    // selectIndices takes a pointer and a count, so the rows are first copied into contiguous
    // storage.
    const std::vector<int> indices(rows.begin(), rows.end());
    selectIndices(presetsList(form), indices.data(), static_cast<int>(indices.size()));
}
