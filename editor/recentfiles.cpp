// The recent files in QSettings, and the Open Recent menu filled anew each time it opens, with
// files that no longer exist greyed.
#include "recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStyleOptionMenuItem>

namespace recent {

namespace {

const QString key = QStringLiteral("recentFiles");

// The user's own settings file, wherever the platform keeps them (~/.config on Linux).
QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Catenix"),
                     QStringLiteral("Catenix"));
}

// Changes the list and writes it back, cut to its limit, unless that leaves it as it was:
// reopening the newest file would otherwise lock, write and sync the settings file on every open.
template <class Edit> void change(Edit edit)
{
    QSettings settings = store();
    const QStringList before = settings.value(key).toStringList();
    QStringList list = before;
    edit(list);
    while (list.size() > limit)
        list.removeLast();
    if (list != before)
        settings.setValue(key, list);
}

} // namespace

QStringList files() { return store().value(key).toStringList(); }

void add(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    change([&](QStringList &list) {
        list.removeAll(path);
        list.prepend(path);
    });
}

void remove(const QString &file)
{
    change([&](QStringList &list) { list.removeAll(file); });
}

void clear()
{
    change([](QStringList &list) { list.clear(); });
}

} // namespace recent

namespace {

const char *missingProperty = "missingFile";

} // namespace

RecentMenu::RecentMenu(QWidget *parent) : QMenu(QStringLiteral("Open &Recent"), parent)
{
    setObjectName(QStringLiteral("openRecentMenu"));
    connect(this, &QMenu::aboutToShow, this, &RecentMenu::fill);
}

void RecentMenu::fill()
{
    clear();
    const QStringList list = recent::files();
    for (int i = 0; i < list.size(); i++) {
        const QString &path = list[i];
        // "&1" to "&9", then "1&0"; an ampersand in a path is shown, not taken as an access key.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QString shown = QDir::toNativeSeparators(path);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = addAction(number + QLatin1Char(' ') + shown);
        action->setData(path);
        action->setProperty(missingProperty, !QFileInfo::exists(path));
        connect(action, &QAction::triggered, this, [this, path] { emit chosen(path); });
    }
    if (list.isEmpty())
        addAction(QStringLiteral("No recent files"))->setEnabled(false);
    addSeparator();
    QAction *clearAction = addAction(QStringLiteral("&Clear"));
    clearAction->setObjectName(QStringLiteral("clearRecentMenuItem"));
    clearAction->setEnabled(!list.isEmpty());
    connect(clearAction, &QAction::triggered, this, [] { recent::clear(); });
}

void RecentMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    if (!action->property(missingProperty).toBool())
        return;
    // Greyed as a disabled item is, yet still enabled: choosing it says what became of the file.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        option->palette.setColor(role, option->palette.color(QPalette::Disabled, role));
}
