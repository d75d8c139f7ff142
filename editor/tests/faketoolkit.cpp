// The scripted toolkit: each question takes the next scripted answer, and one without an answer
// is recorded as unanswered so that the test fails.
#include "faketoolkit.h"

// Assigning a default-constructed toolkit empties every script and record and sets the counters
// and clipboard back to their first values, so answers left over from one test never reach the
// next.
void FakeToolkit::reset() { *this = FakeToolkit{}; }

QString FakeToolkit::openFileDialog(QWidget *, const FileDialogRequest &request)
{
    // The request is recorded before the script is consulted, so a test can check what was asked
    // even when the script has run out.
    dialogs.append(request);
    if (openFileAnswers.isEmpty()) {
        unanswered.append(QStringLiteral("open dialog"));
        return QString();
    }
    return openFileAnswers.takeFirst();
}

QStringList FakeToolkit::openFilesDialog(QWidget *, const FileDialogRequest &request)
{
    dialogs.append(request);
    if (openFilesAnswers.isEmpty()) {
        unanswered.append(QStringLiteral("import dialog"));
        return {};
    }
    return openFilesAnswers.takeFirst();
}

QString FakeToolkit::saveFileDialog(QWidget *, const FileDialogRequest &request)
{
    dialogs.append(request);
    if (saveFileAnswers.isEmpty()) {
        unanswered.append(QStringLiteral("save dialog"));
        return QString();
    }
    return saveFileAnswers.takeFirst();
}

Answer FakeToolkit::messageBox(QWidget *, const MessageBoxRequest &request)
{
    messages.append(request);
    if (messageAnswers.isEmpty()) {
        // The question's own text is recorded, so the failing check names it; the program then
        // sees Cancel, as if the user had dismissed the box.
        unanswered.append(request.text);
        return Answer::Cancel;
    }
    return messageAnswers.takeFirst();
}

void FakeToolkit::setClipboardText(const QString &text)
{
    hasClipboard = true;
    clipboard = text;
}

bool FakeToolkit::openWithSystemHandler(const QString &path)
{
    openedWithSystem.append(path);
    // Reports success without opening anything; the path is kept only so a test can check it.
    return true;
}
