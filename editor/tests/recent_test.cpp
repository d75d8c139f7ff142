// File > Open Recent: the chains opened or saved last, kept in the settings of a temporary folder;
// Clear; a file that no longer exists is greyed and leaves the list when chosen.
#include "app.h"
#include "fixtures.h"
#include "recentfiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QStyleOptionMenuItem>
#include <QTest>

namespace {

// The menu's drawing options, which say how an item looks.
class ProbeMenu : public RecentMenu {
  public:
    using RecentMenu::initStyleOption;
};

QStringList itemTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QAction *itemFor(QMenu *menu, const QString &path)
{
    // Items are matched on the path stored in their data, not on their text, which carries a
    // number and doubled ampersands.
    for (QAction *action : menu->actions())
        if (action->data().toString() == path)
            return action;
    return nullptr;
}

} // namespace

class RecentTest : public WindowTestCase {
    Q_OBJECT

    QTemporaryDir settings;

    QString chainFile(const QString &name)
    {
        // Two numbered children make a file that the editor opens without complaint.
        return writeFile(dir, name, presetText(numberedChildren(2)));
    }

  private slots:
    void init()
    {
        WindowTestCase::init();
        // After the base init, settings move to this test's second temporary folder, and the
        // recent list is emptied so that each test starts with no entries.
        useSettingsFolder(settings.path());
        recent::clear();
    }

    void openedAndSavedChainsComeFirst()
    {
        const QString a = chainFile(QStringLiteral("a.txt"));
        const QString b = chainFile(QStringLiteral("b.txt"));
        Form1 *form = Form1::newForm();
        // One scripted answer for each of the two Open commands that follow.
        fake().openFileAnswers = {a, b};
        form->openCommand();
        form->openCommand(); // into a new window
        // Newest first: b was opened last.
        QCOMPARE(recent::files(), (QStringList{b, a}));
        // A failed open or save is not remembered; Save As remembers the new name, Save its own.
        QVERIFY(!form->openfile(dir.filePath(QStringLiteral("missing.txt"))));
        // Reopening a moves it to the front, giving a, b; the Save As then puts c ahead, giving c,
        // a, b.
        QVERIFY(form->openfile(a));
        const QString c = dir.filePath(QStringLiteral("c.txt"));
        fake().saveFileAnswers = {c};
        QVERIFY(form->saveAs(true) == Answer::Ok);
        QCOMPARE(recent::files(), (QStringList{c, a, b}));
        // The second window holds b from the second open; saving it moves b to the front, giving
        // b, c, a.
        Form1 *second = app::forms()[1];
        second->setEdited(true);
        second->saveCommand();
        QCOMPARE(recent::files(), (QStringList{b, c, a}));
        // The INI settings now resolve to a file under this test's folder, in a subfolder named
        // after the organization and application.
        QCOMPARE(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Catenix"),
                           QStringLiteral("Catenix"))
                     .fileName(),
                 settings.filePath(QStringLiteral("Catenix/Catenix.ini")));

        // Ten at most, newest first.
        for (int i = 0; i < 12; i++)
            recent::add(chainFile(QStringLiteral("n%1.txt").arg(i)));
        // Twelve new entries on top of three: the oldest drop out, so of n0 to n11 only n2 to n11
        // remain, ten in all.
        QCOMPARE(recent::files().size(), recent::limit);
        QCOMPARE(recent::files().first(), dir.filePath(QStringLiteral("n11.txt")));
        QCOMPARE(recent::files().last(), dir.filePath(QStringLiteral("n2.txt")));

        // Reopening the newest file leaves the settings file unwritten.
        QFile ini(settings.filePath(QStringLiteral("Catenix/Catenix.ini")));
        // The settings file is stamped with a time in the past, so any rewrite would show as a
        // changed modification time.
        const QDateTime past(QDate(2020, 1, 1), QTime(0, 0));
        QVERIFY(ini.open(QIODevice::ReadWrite));
        QVERIFY(ini.setFileTime(past, QFileDevice::FileModificationTime));
        ini.close();
        // The file opened here is already first in the list, so the list does not change.
        QVERIFY(form->openfile(recent::files().first()));
        QCOMPARE(QFileInfo(ini.fileName()).lastModified(), past);
    }

    void theMenuListsThemAndClears()
    {
        // An ampersand in the file name checks that the menu escapes it, since a single & in a
        // menu text marks a mnemonic.
        const QString a = chainFile(QStringLiteral("a&b.txt"));
        const QString b = chainFile(QStringLiteral("b.txt"));
        recent::add(a);
        recent::add(b);
        Form1 *form = Form1::newForm();
        auto *openRecentMenu = widget<RecentMenu>(form, "openRecentMenu");
        openRecentMenu->fill();
        // Each item reads "&N path", with N counting from 1 and any & in the path doubled; a
        // separator and Clear follow.
        QCOMPARE(itemTexts(openRecentMenu),
                 (QStringList{"&1 " + b, "&2 " + dir.filePath(QStringLiteral("a&&b.txt")), "-",
                              "&Clear"}));
        itemFor(openRecentMenu, a)->trigger();
        QCOMPARE(form->docName, a);
        // Opening a from the menu moves it to the front.
        QCOMPARE(recent::files(), (QStringList{a, b}));
        // Chosen again, the open window comes to the front and no other opens.
        openRecentMenu->fill();
        itemFor(openRecentMenu, a)->trigger();
        // Still one window: choosing a file that is already open does not open another.
        QCOMPARE(app::forms().size(), 1);

        openRecentMenu->fill();
        // Clear is found by its object name among the menu's children.
        openRecentMenu->findChild<QAction *>(QStringLiteral("clearRecentMenuItem"))->trigger();
        QVERIFY(recent::files().isEmpty());
        openRecentMenu->fill();
        QCOMPARE(itemTexts(openRecentMenu), (QStringList{"No recent files", "-", "&Clear"}));
        // The placeholder item is disabled, so it cannot be chosen.
        QVERIFY(!openRecentMenu->actions().first()->isEnabled());
    }

    void aMissingFileIsGreyedAndRemovedWhenChosen()
    {
        const QString kept = chainFile(QStringLiteral("kept.txt"));
        const QString gone = chainFile(QStringLiteral("gone.txt"));
        recent::add(kept);
        recent::add(gone);
        // Deleted after it was added, so the list still names it.
        QVERIFY(QFile::remove(gone));
        ProbeMenu probe;
        probe.fill();
        QStyleOptionMenuItem look;
        // initStyleOption reports how the item would be drawn; the missing file's text gets the
        // colour of disabled text.
        probe.initStyleOption(&look, itemFor(&probe, gone));
        QCOMPARE(look.palette.color(QPalette::Text),
                 look.palette.color(QPalette::Disabled, QPalette::Text));
        // The item is only drawn grey: it stays enabled, so it can still be chosen and then
        // removed.
        QVERIFY(itemFor(&probe, gone)->isEnabled());
        probe.initStyleOption(&look, itemFor(&probe, kept));
        QVERIFY(look.palette.color(QPalette::Text) !=
                look.palette.color(QPalette::Disabled, QPalette::Text));

        Form1 *form = Form1::newForm();
        widget<RecentMenu>(form, "openRecentMenu")->fill();
        // Choosing the missing file removes it from the list, reports it in the message, and
        // leaves the window without a document.
        itemFor(widget<RecentMenu>(form, "openRecentMenu"), gone)->trigger();
        QCOMPARE(form->message(),
                 gone + QStringLiteral(" no longer exists: removed from the recent files"));
        QCOMPARE(recent::files(), QStringList{kept});
        QVERIFY(!form->havedoc);
    }
};

QTEST_MAIN(RecentTest)
#include "recent_test.moc"
