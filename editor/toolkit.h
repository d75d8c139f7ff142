// The desktop services the window logic needs, behind one interface so that tests can answer
// dialogs and message boxes from a script instead of a person.
#ifndef CATENIX_TOOLKIT_H
#define CATENIX_TOOLKIT_H

#include "eightbit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

struct MessageBoxRequest {
    QString text;
    QString caption;
    Buttons buttons = Buttons::Ok;
    Answer defaultButton = Answer::Ok;
    bool question = false; // question icon
};

// A file dialog's filter is "Description|pattern"; the default extension has no dot. The dialog
// starts in `start` when it names a folder, or proposes the file it names in that file's folder;
// an empty `start` leaves the choice to the toolkit.
struct FileDialogRequest {
    QString filter;
    QString defaultExtension;
    QString start;
};

class Toolkit {
  public:
    virtual ~Toolkit() = default;

    // Each answers the chosen path(s), or nothing when the dialog was cancelled.
    virtual QString openFileDialog(QWidget *owner, const FileDialogRequest &request) = 0;
    virtual QStringList openFilesDialog(QWidget *owner, const FileDialogRequest &request) = 0;
    virtual QString saveFileDialog(QWidget *owner, const FileDialogRequest &request) = 0;

    virtual Answer messageBox(QWidget *owner, const MessageBoxRequest &request) = 0;

    virtual bool clipboardHasText() = 0;
    virtual QString clipboardText() = 0;
    virtual void setClipboardText(const QString &text) = 0;

    // 8-bit text of the library: one conversion for every toolkit, so that tests use it too.
    bool to8bit(const QString &text, QByteArray &out) { return eightbit::encode(text, out); }
    QString from8bit(const char *text) { return eightbit::decode(text); }

    virtual QString executableFolder() = 0;
    virtual bool openWithSystemHandler(const QString &path) = 0;

    // One line on the standard error stream.
    virtual void printError(const QString &line) = 0;

    // Ends the event loop: the last window has gone or the user chose Exit.
    virtual void endProgram() = 0;
};

#endif
