// The toolkit layer on real Qt dialogs, message boxes, clipboard and desktop services.
#ifndef CATENIX_QTTOOLKIT_H
#define CATENIX_QTTOOLKIT_H

#include "toolkit.h"

class QtToolkit : public Toolkit {
  public:
    // Room a title bar takes beside its caption: an icon and three buttons.
    static constexpr int titleBarButtons = 120;

    QString openFileDialog(QWidget *owner, const FileDialogRequest &request) override;
    QStringList openFilesDialog(QWidget *owner, const FileDialogRequest &request) override;
    QString saveFileDialog(QWidget *owner, const FileDialogRequest &request) override;
    Answer messageBox(QWidget *owner, const MessageBoxRequest &request) override;
    bool clipboardHasText() override;
    QString clipboardText() override;
    void setClipboardText(const QString &text) override;
    QString executableFolder() override;
    bool openWithSystemHandler(const QString &path) override;
    void printError(const QString &line) override;
    void endProgram() override;
};

// "Description (*.txt)|*.txt" as a Qt name filter.
QString qtNameFilter(const QString &filter);

#endif
