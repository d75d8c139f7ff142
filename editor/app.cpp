// The process-wide lists and settings behind `app`, and the start-up that opens one window per
// file named, reporting files that did not open on the standard error stream.
#include "app.h"

#include "form1.h"
#include "toolkit.h"

#include <QFileInfo>
#include <QLabel>

namespace app {

static Toolkit *currentToolkit = nullptr;
static QString folder;

QList<Form1 *> &forms()
{
    static QList<Form1 *> list;
    return list;
}

Toolkit &toolkit() { return *currentToolkit; }

void setToolkit(Toolkit *toolkit) { currentToolkit = toolkit; }

QString lastFolder() { return folder; }

void rememberFolder(const QString &file) { folder = QFileInfo(file).absolutePath(); }

QList<Form1 *> startUp(const QStringList &arguments)
{
    QList<Form1 *> shown;
    for (const QString &argument : arguments) {
        auto *form = new Form1();
        if (form->openfile(argument)) {
            form->showDocument();
            shown.append(form);
        } else {
            // No window shows the reason: it goes to the standard error stream.
            QString reason = form->message();
            if (!reason.contains(argument))
                reason = argument + QStringLiteral(": ") + reason;
            toolkit().printError(QStringLiteral("Catenix: ") + reason);
            form->discard();
        }
    }
    if (shown.isEmpty())
        shown.append(Form1::newForm());
    return shown;
}

} // namespace app
