// Catenix: one window per chain preset named on the command line, or one empty window.
#include "app.h"
#include "qttoolkit.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

// Without a display the toolkit would abort; say why in one line instead.
static bool haveDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform == "offscreen" || platform == "minimal")
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int main(int argc, char **argv)
{
    if (!haveDisplay()) {
        std::fprintf(stderr,
                     "Catenix needs a graphical display (set DISPLAY or WAYLAND_DISPLAY).\n");
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    // Windows end the program themselves when the last one closes or on Exit.
    application.setQuitOnLastWindowClosed(false);
    QtToolkit toolkit;
    app::setToolkit(&toolkit);
    QStringList arguments = application.arguments();
    arguments.removeFirst();
    app::startUp(arguments);
    return application.exec();
}
