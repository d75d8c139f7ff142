// A toolkit that answers dialogs and message boxes from a script and records every question.
#ifndef CATENIX_FAKETOOLKIT_H
#define CATENIX_FAKETOOLKIT_H

#include "toolkit.h"

#include <QList>

class FakeToolkit : public Toolkit {
  public:
    // Scripted answers, taken in order; an empty path or list cancels the dialog.
    QStringList openFileAnswers;
    QList<QStringList> openFilesAnswers;
    QStringList saveFileAnswers;
    QList<Answer> messageAnswers;

    // What the program asked.
    QList<FileDialogRequest> dialogs;
    QList<MessageBoxRequest> messages;
    QStringList unanswered; // questions the script did not expect
    QStringList openedWithSystem;
    QStringList printed; // lines for the standard error stream
    int endProgramCalls = 0;

    bool hasClipboard = false;
    QString clipboard;
    QString exeFolder;

    void reset();

    QString openFileDialog(QWidget *owner, const FileDialogRequest &request) override;
    QStringList openFilesDialog(QWidget *owner, const FileDialogRequest &request) override;
    QString saveFileDialog(QWidget *owner, const FileDialogRequest &request) override;
    Answer messageBox(QWidget *owner, const MessageBoxRequest &request) override;
    bool clipboardHasText() override { return hasClipboard; }
    QString clipboardText() override { return clipboard; }
    void setClipboardText(const QString &text) override;
    QString executableFolder() override { return exeFolder; }
    bool openWithSystemHandler(const QString &path) override;
    void printError(const QString &line) override { printed.append(line); }
    void endProgram() override { endProgramCalls++; }
};

#endif
