// The toolkit layer on Qt: file dialogs with the program's filter strings, message boxes wide
// enough for their caption, the clipboard and the desktop's handler for the help page.
#include "qttoolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <cstdio>
#include <utility>

QString qtNameFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    const QString description = filter.left(bar);
    const QString pattern = filter.mid(bar + 1);
    if (description.contains(pattern))
        return description;
    return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

static QStringList runFileDialog(QWidget *owner, const FileDialogRequest &request,
                                 QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    QFileDialog dialog(owner);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    dialog.setNameFilter(qtNameFilter(request.filter));
    dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.start.isEmpty()) {
        const QFileInfo start(request.start);
        if (start.isDir()) {
            dialog.setDirectory(start.absoluteFilePath());
        } else {
            dialog.setDirectory(start.absolutePath());
            dialog.selectFile(start.fileName());
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtToolkit::openFileDialog(QWidget *owner, const FileDialogRequest &request)
{
    const QStringList files =
        runFileDialog(owner, request, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    return files.isEmpty() ? QString() : files.first();
}

QStringList QtToolkit::openFilesDialog(QWidget *owner, const FileDialogRequest &request)
{
    return runFileDialog(owner, request, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

QString QtToolkit::saveFileDialog(QWidget *owner, const FileDialogRequest &request)
{
    const QStringList files =
        runFileDialog(owner, request, QFileDialog::AnyFile, QFileDialog::AcceptSave);
    return files.isEmpty() ? QString() : files.first();
}

namespace {

// Each answer and the standard button that gives it, both ways: the default button of a box and
// the answer of the button pressed.
constexpr std::pair<Answer, QMessageBox::StandardButton> answerButtons[] = {
    {Answer::Ok, QMessageBox::Ok},
    {Answer::Yes, QMessageBox::Yes},
    {Answer::No, QMessageBox::No},
    {Answer::Cancel, QMessageBox::Cancel}};

} // namespace

Answer QtToolkit::messageBox(QWidget *owner, const MessageBoxRequest &request)
{
    QMessageBox box(owner);
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    box.setIcon(request.question ? QMessageBox::Question : QMessageBox::NoIcon);
    switch (request.buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    for (const auto &[answer, button] : answerButtons)
        if (answer == request.defaultButton)
            box.setDefaultButton(button);
    // A box sized to its text alone can be too narrow for its caption, which the title bar then
    // cuts short: leave room for the caption in a bold title font beside the title bar's buttons.
    QFont title = box.font();
    title.setBold(true);
    const int captionWidth =
        QFontMetrics(title).horizontalAdvance(request.caption) + titleBarButtons;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    const int clicked = box.exec();
    for (const auto &[answer, button] : answerButtons)
        if (button == clicked)
            return answer;
    return Answer::Cancel; // the box closed without a button
}

bool QtToolkit::clipboardHasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString QtToolkit::clipboardText() { return QGuiApplication::clipboard()->text(); }

void QtToolkit::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString QtToolkit::executableFolder() { return QCoreApplication::applicationDirPath(); }

bool QtToolkit::openWithSystemHandler(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtToolkit::printError(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void QtToolkit::endProgram() { QCoreApplication::exit(0); }
