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

// Installs the scripted toolkit with a clean script; the executable folder is `exeFolder`.
void startScript(const QString &exeFolder);
// Closes and destroys every window without prompts.
void closeAllWindows();

// Records are "Key=Value" texts; each is written quoted with CR LF.
QByteArray presetText(const QList<QStringList> &blocks);
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A chain of `n` children named C0, C1, ... whose amplitude is their index.
QList<QStringList> numberedChildren(int n);

// Shows the window and makes it the active one, so that keys reach its shortcuts.
void showActive(Form1 *form);
// Clicks a child in the list, as the user selects it (with Ctrl, adds it to the selection).
void clickRow(Form1 *form, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

QStringList listNames(const Form1 *form);
QList<int> selectedRows(const Form1 *form);
void selectRows(Form1 *form, const QList<int> &rows);

#endif
