// Process-wide state of the editor: its windows, its version and the toolkit layer in use.
#ifndef CATENIX_APP_H
#define CATENIX_APP_H

#include <QList>
#include <QString>

class Form1;
class Toolkit;

namespace app {

inline constexpr const char *version = "2.4.1340";

// Every main window that exists and has not closed for good, in creation order.
QList<Form1 *> &forms();

Toolkit &toolkit();
void setToolkit(Toolkit *toolkit); // not owned

// The folder of the file last chosen in a file dialog, where dialogs without a document of their
// own start; "" before the first choice.
QString lastFolder();
void rememberFolder(const QString &file);

// Opens one window per argument that opens, or one empty window; answers the windows shown.
QList<Form1 *> startUp(const QStringList &arguments);

} // namespace app

#endif
