// Shared set-up of the editor tests: a scripted toolkit, preset files in a temporary folder,
// and helpers that read the state of a window's list.
#ifndef CATENIX_FIXTURES_H
#define CATENIX_FIXTURES_H

#include "faketoolkit.h"
#include "form1.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

FakeToolkit &fake();

// A test class of windows on files in `dir`: each test starts with a clean script and ends with
// every window closed, and fails if the program asked what the script did not expect.
class WindowTestCase : public QObject {
    Q_OBJECT

  protected:
    QTemporaryDir dir;

  protected slots:
    void init();
    void cleanup();
};

// Installs the scripted toolkit with a clean script; the executable folder is `exeFolder`.
void startScript(const QString &exeFolder);
// Settings of the program (the recent files) are kept in `folder` from now on. Every test program
// starts with a temporary folder of its own.
void useSettingsFolder(const QString &folder);
// Closes and destroys every window without prompts.
void closeAllWindows();

// Records are "Key=Value" texts; each is written quoted with CR LF.
QByteArray presetText(const QList<QStringList> &blocks);
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A chain of `n` children named C0, C1, ... whose amplitude is their index.
QList<QStringList> numberedChildren(int n);
// A shown window on a chain written from `blocks` into `dir`.
Form1 *windowOn(const QTemporaryDir &dir, const QList<QStringList> &blocks,
                const QString &name = QStringLiteral("c.txt"));

// Shows the window and makes it the active one, so that keys reach its shortcuts.
void showActive(Form1 *form);
// Clicks a child in the list, as the user selects it (with Ctrl, adds it to the selection).
void clickRow(Form1 *form, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A control of the window, found by its object name; the test program stops when there is none.
template <class W> W *widget(const Form1 *form, const char *name)
{
    W *found = form->findChild<W *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s named %s", W::staticMetaObject.className(), name);
    return found;
}
// The window's list of children.
PresetList *presetsList(const Form1 *form);

QStringList listNames(const Form1 *form);
QList<int> selectedRows(const Form1 *form);
void selectRows(Form1 *form, const QList<int> &rows);

#endif
