#include "app.h"

#include "form1.h"
#include "toolkit.h"

namespace app {

static Toolkit *currentToolkit = nullptr;

QList<Form1 *> &forms()
{
    static QList<Form1 *> list;
    return list;
}

Toolkit &toolkit()
{
    return *currentToolkit;
}

void setToolkit(Toolkit *toolkit)
{
    currentToolkit = toolkit;
}

QList<Form1 *> startUp(const QStringList &arguments)
{
    QList<Form1 *> shown;
    for (const QString &argument : arguments) {
        auto *form = new Form1();
        if (form->openfile(argument)) {
            form->showDocument();
            shown.append(form);
        } else {
            form->discard();
        }
    }
    if (shown.isEmpty())
        shown.append(Form1::newForm());
    return shown;
}

} // namespace app
