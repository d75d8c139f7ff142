// The document bridge as the window drives it: selection-driven refresh, structural edits with
// selection restore, the clipboard, undo and redo, drops, and the routing of the Edit commands.
#include "app.h"
#include "fixtures.h"
#include "presetlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <cmath>

namespace {

// The group of the Preset tab, one of those that follow the selection.
QGroupBox *presetGroup(const Form1 *form)
{
    // findChild searches all descendants, so this returns the first QGroupBox found anywhere under
    // page 0 of tabControl.
    return widget<QTabWidget>(form, "tabControl")->widget(0)->findChild<QGroupBox *>();
}

} // namespace

// Every slot opens its own window through windowOn on dir and then reads the window's widgets by
// object name. Dialogs and the clipboard go through fake(), so a test queues answers there before
// it triggers a command.
class BridgeTest : public WindowTestCase {
    Q_OBJECT

    QString importFile(const QString &name, const QStringList &records)
    {
        // presetText gets a list that holds this one record list, so the file written to dir holds
        // a single child. The returned path is what the open-files answers and the drop URLs use.
        return writeFile(dir, name, presetText({records}));
    }

  private slots:
    void selectionShowsSharedValuesOnly()
    {
        // A and C share amplitude 5 and the padlock, while B differs in both. Any pair that
        // includes B therefore shows blank or partial values.
        Form1 *form = windowOn(dir, {{"PresetName=A", "Out1_Amplitude=5", "Padlock=1"},
                                     {"PresetName=B", "Out1_Amplitude=7", "Padlock=0"},
                                     {"PresetName=C", "Out1_Amplitude=5", "Padlock=1"}});
        auto *selectionLabel = widget<QLabel>(form, "selectionLabel");
        auto *presetNameText = widget<QLineEdit>(form, "presetNameText");
        // The window opens with nothing selected, so the group is disabled until a row is chosen.
        QVERIFY(!presetGroup(form)->isEnabled());
        selectRows(form, {0, 2});
        QCOMPARE(widget<QLineEdit>(form, "amplitudeText")->text(), QStringLiteral("5"));
        QCOMPARE(widget<QCheckBox>(form, "lockCheck")->checkState(), Qt::Checked);
        QCOMPARE(selectionLabel->text(),
                 QStringLiteral("Edits above will affect the following 2 child presets: A, C"));
        QVERIFY(presetGroup(form)->isEnabled());

        // A and B disagree, so the amplitude field is blank and the lock box turns tristate.
        selectRows(form, {0, 1});
        QCOMPARE(widget<QLineEdit>(form, "amplitudeText")->text(), QString());
        QCOMPARE(widget<QCheckBox>(form, "lockCheck")->checkState(), Qt::PartiallyChecked);
        // With two children selected, the name field stays blank.
        QCOMPARE(presetNameText->text(), QString());

        selectRows(form, {1});
        QCOMPARE(presetNameText->text(), QStringLiteral("B"));
        QCOMPARE(selectionLabel->text(),
                 QStringLiteral("Edits above will affect the following 1 child presets: B"));

        // An empty selection clears the label and the name field and disables the Preset group,
        // but the page at tab index 7 stays enabled. The repeat count still shows 1, since it
        // belongs to the chain: doc_repeatchain takes no child index.
        selectRows(form, {});
        QCOMPARE(selectionLabel->text(), QStringLiteral("No child presets selected"));
        QVERIFY(!presetGroup(form)->isEnabled());
        QVERIFY(widget<QTabWidget>(form, "tabControl")->widget(7)->isEnabled());
        QCOMPARE(presetNameText->text(), QString());
        QCOMPARE(widget<QLineEdit>(form, "repeatChainText")->text(), QStringLiteral("1"));
        // After all the refreshes above, updates must not be left suspended.
        QVERIFY(!form->updatesSuspended());
    }

    // The groups of the tabs out of view follow the selection as their tab is shown, by the tab
    // bar or by the keyboard, before a control of theirs can take the focus.
    void groupsOutOfViewFollowTheSelectionWhenShown()
    {
        Form1 *form = windowOn(dir, numberedChildren(3));
        showActive(form);
        auto *tabs = widget<QTabWidget>(form, "tabControl");
        // With i running from 1 to 7, i % groups gives 1 through 6 and then 0. Every page is
        // shown, and page 0 is shown last, after the window has moved away from it.
        const int groups = 7;
        for (bool selected : {true, false}) {
            // The first pass selects two rows and expects every group enabled; the second clears
            // the selection and expects every group disabled.
            selectRows(form, selected ? QList<int>{0, 1} : QList<int>{});
            for (int i = 1; i <= groups; i++) {
                tabs->setCurrentIndex(i % groups);
                auto *group = tabs->currentWidget()->findChild<QGroupBox *>();
                QCOMPARE(group->isEnabled(), selected);
            }
        }
        // Ctrl+Tab from a control moves to the next tab, whose first control then takes the focus.
        selectRows(form, {0});
        tabs->setCurrentIndex(0);
        auto *name = widget<QLineEdit>(form, "presetNameText");
        name->setFocus();
        // Ctrl+Tab is sent from the name field on page 0, so the test reaches page 1 by the
        // keyboard rather than by setCurrentIndex.
        QTest::keyClick(name, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(tabs->currentWidget()->findChild<QGroupBox *>()->isEnabled());
    }

    void singlePresetListsItsOwnName()
    {
        Form1 *form = windowOn(dir, {{"PresetName=Solo", "Out1_Amplitude=2"}});
        QCOMPARE(listNames(form), QStringList{"Solo"});
        QCOMPARE(widget<QLabel>(form, "presetCountLabel")->text(), QStringLiteral("0 presets"));
        selectRows(form, {0});
        QCOMPARE(widget<QLineEdit>(form, "amplitudeText")->text(), QStringLiteral("2"));
        // This writes to the document directly, bypassing the field. Deselecting and reselecting
        // forces the refresh that shows the new value.
        form->document().setAmplitude(6, form->selection());
        selectRows(form, {});
        selectRows(form, {0});
        QCOMPARE(widget<QLineEdit>(form, "amplitudeText")->text(), QStringLiteral("6"));
    }

    void unnamedChildIsListedAsUntitled()
    {
        // A child with an empty PresetName is listed as Untitled.
        Form1 *form = windowOn(dir, {{"PresetName=A"}, {"PresetName="}});
        QCOMPARE(listNames(form), (QStringList{"A", "Untitled"}));
    }

    void everySetterReachesItsProperty()
    {
        Form1 *form = windowOn(dir, numberedChildren(3));
        Document &doc = form->document();
        Doc *handle = doc.handle();
        // The selection covers child 1 only, so each check can compare child 1 against child 0.
        const Selection one{1};
// This sets child 1 to 1.25 and reads it back through the matching doc_<key>at accessor. It also
// checks that child 0 did not take the value.
#define CHECK_DOUBLE(key, setter, display, kind)                                                   \
    doc.setter(1.25, one);                                                                         \
    QVERIFY2(doc_##key##at(handle, 1) == 1.25, #key);                                              \
    QVERIFY2(doc_##key##at(handle, 0) != 1.25, #key);
#define CHECK_INT(key, setter, display, kind)                                                      \
    doc.setter(1, one);                                                                            \
    QVERIFY2(doc_##key##at(handle, 1) == 1, #key);
// String setters get the window's live selection of row 1. Afterwards the test checks both the
// stored bytes and that row 1 is still the only selected row.
#define CHECK_STRING(key, setter, display, reload)                                                 \
    selectRows(form, {1});                                                                         \
    doc.setter(QStringLiteral("Set " #key), form->selection());                                    \
    QVERIFY2(QByteArray(doc_##key##at(handle, 1)) == "Set " #key, #key);                           \
    QCOMPARE(selectedRows(form), QList<int>{1});
        // Each BRIDGE_*_PROPS list expands its checker once per property. The name property ends
        // up as "Set name", which the list at row 1 must show.
        BRIDGE_DOUBLE_PROPS(CHECK_DOUBLE)
        BRIDGE_INT_PROPS(CHECK_INT)
        BRIDGE_STRING_PROPS(CHECK_STRING)
        QCOMPARE(presetsList(form)->item(1)->text(), QStringLiteral("Set name"));
        // setRepeatChain acts on the chain as a whole, so the value is read back without a child
        // index.
        QVERIFY(doc.setRepeatChain(3, one));
        QCOMPARE(doc_repeatchain(handle), 3);

        // Reselecting row 1 refreshes the fields from the values set above. The amplitude shows
        // 1.25, the combo shows the stored harmonictype text, and gate1 set to 1 shows as checked.
        selectRows(form, {1});
        QCOMPARE(widget<QLineEdit>(form, "amplitudeText")->text(), QStringLiteral("1.25"));
        QCOMPARE(widget<QComboBox>(form, "harmonicTypeCombo")->currentText(),
                 QStringLiteral("Set harmonictype"));
        QCOMPARE(widget<QCheckBox>(form, "gate1Check")->checkState(), Qt::Checked);
    }

    void settersNeedASelection()
    {
        Form1 *form = windowOn(dir, numberedChildren(2));
        // Each setter given an empty selection returns 0 and posts "No items selected".
        QCOMPARE(form->document().setAmplitude(1, {}), 0);
        QCOMPARE(form->message(), QStringLiteral("No items selected"));
        // Clearing the message first keeps the next check from passing on the message left by the
        // previous call.
        form->setMsg(QString());
        QCOMPARE(form->document().setSequence(2, {}), 0);
        QCOMPARE(form->message(), QStringLiteral("No items selected"));
        // Nothing is selected here, so form->selection() is empty and the string setter must
        // refuse as well.
        form->document().setNotes(QStringLiteral("x"), form->selection());
        QCOMPARE(form->message(), QStringLiteral("No items selected"));
    }

    void runForAndSequenceRefreshTheRunTime()
    {
        Form1 *form = windowOn(dir, numberedChildren(2));
        auto *runTimeLabel = widget<QLabel>(form, "runTimeLabel");
        // The run time label updates as soon as a setter runs, with no change of selection.
        // Setting runFor 1 on child 0 raises the total from two minutes to an hour and a minute.
        QCOMPARE(runTimeLabel->text(), QStringLiteral("Estimated time 00:02:00"));
        form->document().setRunFor(1, {0});
        QCOMPARE(runTimeLabel->text(), QStringLiteral("Estimated time 01:01:00"));
        // Setting sequence 0 on child 1 makes the estimate "forever" and sets the form's
        // infiniteloop flag.
        form->document().setSequence(0, {1});
        QCOMPARE(runTimeLabel->text(), QStringLiteral("Estimated time forever"));
        QVERIFY(form->infiniteloop);
    }

    void import_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("selected");
        // With C2 selected and beforeCB checked, X and Y go in ahead of C2, in file order. C2 then
        // sits at row 4 and stays selected.
        QTest::newRow("before selection")
            << true << QStringList{"C0", "C1", "X", "Y", "C2", "C3"} << QList<int>{4};
        // After the selection, the two files land in reverse order, Y before X, and C2 stays
        // selected at row 2.
        QTest::newRow("after selection")
            << false << QStringList{"C0", "C1", "C2", "Y", "X", "C3"} << QList<int>{2};
    }

    void import()
    {
        QFETCH(bool, before);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, selected);
        Form1 *form = windowOn(dir, numberedChildren(4));
        selectRows(form, {2});
        widget<QCheckBox>(form, "beforeCB")->setChecked(before);
        // This is the list of paths the fake open dialog will return for addPresetClicked.
        fake().openFilesAnswers = {{importFile(QStringLiteral("x.txt"), {"PresetName=X"}),
                                    importFile(QStringLiteral("y.txt"), {"PresetName=Y"})}};
        form->addPresetClicked();
        QCOMPARE(fake().dialogs[0].filter, QStringLiteral("Orvane Preset (*.txt)|*.txt"));
        QCOMPARE(listNames(form), names);
        QCOMPARE(selectedRows(form), selected);
        // The count is the 4 children the window opened with plus the 2 imported.
        QCOMPARE(widget<QLabel>(form, "presetCountLabel")->text(), QStringLiteral("6 presets"));
        QVERIFY(form->windowTitle().contains(QStringLiteral("(Edited)")));
    }

    void importThatFailsPartWayKeepsWhatItAdded()
    {
        Form1 *form = windowOn(dir, numberedChildren(1));
        // The second path names a file that was never written, so the import stops there. The test
        // expects X to stay in the list and an error message to be posted.
        fake().openFilesAnswers = {{importFile(QStringLiteral("x.txt"), {"PresetName=X"}),
                                    dir.filePath(QStringLiteral("missing.txt"))}};
        form->addPresetClicked();
        QCOMPARE(listNames(form), (QStringList{"C0", "X"}));
        QVERIFY(form->message().startsWith(QStringLiteral("Unable to open preset file")));
    }

    void importIntoAnEmptyWindowMakesAnUntitledChain()
    {
        // newForm opens a window with no document. Dropping a file must first create an untitled
        // chain, which raises havedoc and marks the title as edited.
        Form1 *form = Form1::newForm();
        form->filesDropped({importFile(QStringLiteral("x.txt"), {"PresetName=X"})});
        QVERIFY(form->havedoc);
        QCOMPARE(listNames(form), QStringList{"X"});
        QCOMPARE(form->windowTitle(), QStringLiteral("Untitled (Edited) - Linkora"));
    }

    void move_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("selected");
        // Rows 0 and 1 are already at the top and stay put, while row 3 moves up into the gap.
        // That gives the block 0, 1, 2.
        QTest::newRow("up with a block at the top")
            << true << QList<int>{0, 1, 3} << QStringList{"C0", "C1", "C3", "C2", "C4"}
            << QList<int>{0, 1, 2};
        // Each selected row swaps with the unselected row above it, and the selection follows the
        // moved children to rows 1 and 3.
        QTest::newRow("up") << true << QList<int>{2, 4} << QStringList{"C0", "C2", "C1", "C4", "C3"}
                            << QList<int>{1, 3};
        // Rows 3 and 4 are already at the bottom, so nothing moves and the selection is kept.
        QTest::newRow("down at the bottom")
            << false << QList<int>{3, 4} << QStringList{"C0", "C1", "C2", "C3", "C4"}
            << QList<int>{3, 4};
        QTest::newRow("down") << false << QList<int>{2} << QStringList{"C0", "C1", "C3", "C2", "C4"}
                              << QList<int>{3};
    }

    void move()
    {
        QFETCH(bool, up);
        QFETCH(QList<int>, selection);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, selected);
        Form1 *form = windowOn(dir, numberedChildren(5));
        selectRows(form, selection);
        if (up)
            form->upPresetClicked();
        else
            form->downPresetClicked();
        QCOMPARE(listNames(form), names);
        QCOMPARE(selectedRows(form), selected);
    }

    void buttonsNeedASelection()
    {
        Form1 *form = windowOn(dir, numberedChildren(2));
        // All three buttons are run through pointer-to-member calls. The message is reset before
        // each one so that every click is checked on its own.
        for (void (Form1::*click)() :
             {&Form1::deletePresetClicked, &Form1::upPresetClicked, &Form1::downPresetClicked}) {
            form->setMsg(QString());
            (form->*click)();
            QCOMPARE(form->message(), QStringLiteral("No preset selected"));
        }
        // None of the refused clicks may change the list.
        QCOMPARE(listNames(form).size(), 2);
    }

    void copyCutAndPasteGoThroughTheClipboard()
    {
        Form1 *source = windowOn(dir, numberedChildren(3), QStringLiteral("a.txt"));
        Form1 *target = windowOn(dir, numberedChildren(2), QStringLiteral("b.txt"));
        // Copy with nothing selected must leave the fake clipboard unset, so the paste that
        // follows finds it empty.
        source->copyCommand();
        QCOMPARE(source->message(), QStringLiteral("Nothing selected"));
        QVERIFY(!fake().hasClipboard);
        target->pasteCommand();
        QCOMPARE(target->message(), QStringLiteral("Nothing in ClipBoard"));

        selectRows(source, {0, 2});
        source->copyCommand();
        // Copied text is quoted, CRLF-separated lines, with one "[Preset]" block per selected
        // child: 2 here, for rows 0 and 2.
        QVERIFY(fake().clipboard.startsWith(QStringLiteral("\"[Preset]\"\r\n")));
        QCOMPARE(fake().clipboard.count(QStringLiteral("\"[Preset]\"")), 2);

        target->pasteCommand(); // nothing selected: appended, nothing selected afterwards
        QCOMPARE(listNames(target), (QStringList{"C0", "C1", "C0", "C2"}));
        QVERIFY(selectedRows(target).isEmpty());

        // With row 1 selected and beforeCB checked, C0 and C2 are pasted ahead of C1. The
        // selection follows C1 to row 3.
        selectRows(target, {1});
        widget<QCheckBox>(target, "beforeCB")->setChecked(true);
        target->pasteCommand();
        QCOMPARE(listNames(target), (QStringList{"C0", "C0", "C2", "C1", "C0", "C2"}));
        QCOMPARE(selectedRows(target), QList<int>{3});

        selectRows(source, {1});
        // Focusing the list makes cut act on the children rather than on the text of a field.
        presetsList(source)->setFocus();
        source->cutCommand();
        QCOMPARE(listNames(source), (QStringList{"C0", "C2"}));
        // Cut replaces the clipboard with the one block it removed.
        QCOMPARE(fake().clipboard.count(QStringLiteral("\"[Preset]\"")), 1);
        QVERIFY(fake().clipboard.contains(QStringLiteral("PresetName=C1")));

        // An opening quote with no closing quote is malformed paste data. The test accepts a
        // message that names either the paste data or the line.
        fake().clipboard = QStringLiteral("\"no end quote");
        target->pasteCommand();
        QVERIFY(target->message().contains(QStringLiteral("Paste data")) ||
                target->message().contains(QStringLiteral("line")));
    }

    // A clipboard without presets says so; presets copied without their last line end paste.
    void pasteTellsWhatTheClipboardHolds_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("children");
        QTest::newRow("empty") << ""
                               << "Nothing in ClipBoard" << 2;
        // Text that is only whitespace counts as an empty clipboard.
        QTest::newRow("blank") << " \r\n\t"
                               << "Nothing in ClipBoard" << 2;
        QTest::newRow("plain text") << "hello world"
                                    << "No presets in ClipBoard" << 2;
        // The last block lacks its final CRLF but still pastes as a third child, with no message.
        QTest::newRow("without the last line end")
            << "\"[Preset]\"\r\n\"PresetName=X\"\r\n\"[/Preset]\""
            << "" << 3;
    }

    void pasteTellsWhatTheClipboardHolds()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, message);
        QFETCH(int, children);
        Form1 *form = windowOn(dir, numberedChildren(2));
        showActive(form);
        fake().hasClipboard = true;
        fake().clipboard = clipboard;
        presetsList(form)->setFocus();
        // Ctrl+V is sent as a key to the focused list of a shown, active window, so the shortcut
        // path is tested rather than pasteCommand directly.
        QTest::keyClick(presetsList(form), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->message(), message);
        QCOMPARE(presetsList(form)->count(), children);
    }

    void undoAndRedoRestoreSelectionAndEditedState()
    {
        Form1 *form = windowOn(dir, numberedChildren(4));
        presetsList(form)->setFocus();
        // With no history yet, undo and redo each report that there is nothing to do.
        form->undoCommand();
        QCOMPARE(form->message(), QStringLiteral("Nothing to undo"));
        form->redoCommand();
        QCOMPARE(form->message(), QStringLiteral("Nothing to redo"));

        selectRows(form, {1, 3});
        form->deletePresetClicked();
        QCOMPARE(listNames(form), (QStringList{"C0", "C2"}));
        QVERIFY(form->edited);
        // The selection is changed after the delete. Undo must bring back the rows that were
        // selected when the delete ran, not the current selection.
        selectRows(form, {0});

        form->undoCommand();
        QCOMPARE(listNames(form), (QStringList{"C0", "C1", "C2", "C3"}));
        QCOMPARE(selectedRows(form), (QList<int>{1, 3}));
        // Undoing the only edit brings back the opened state, so the edited flag and the
        // "(Edited)" title mark are both cleared.
        QVERIFY(!form->edited);
        QCOMPARE(form->windowTitle(), QStringLiteral("c.txt - Linkora"));
        QCOMPARE(widget<QLabel>(form, "presetCountLabel")->text(), QStringLiteral("4 presets"));

        // Redo removes C1 and C3 again and leaves row 0 selected, the selection made before the
        // undo. The document is marked edited once more.
        form->redoCommand();
        QCOMPARE(listNames(form), (QStringList{"C0", "C2"}));
        QCOMPARE(selectedRows(form), QList<int>{0});
        QVERIFY(form->edited);
        QCOMPARE(form->windowTitle(), QStringLiteral("c.txt (Edited) - Linkora"));
    }

    void dropsOfFilesImport()
    {
        Form1 *form = windowOn(dir, numberedChildren(1));
        QWidget *viewport = presetsList(form)->viewport();
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        // Item views receive drag events on their viewport, so both drag events and the drop are
        // sent there. Data that holds only text must be refused.
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton,
                                Qt::NoModifier);
        QApplication::sendEvent(viewport, &refused);
        QVERIFY(!refused.isAccepted());

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(importFile(QStringLiteral("x.txt"), {"PresetName=X"}))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        // Accepted file URLs are imported, and X is added after C0.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(listNames(form), (QStringList{"C0", "X"}));
    }

    // Keys pressed in the window reach the Edit commands by the focused control.
    void editKeys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("nameText");
        const int ctrl = Qt::ControlModifier;
        const QStringList all{"C0", "C1", "C2"};
        // Row 1 is selected, so the name field holds C1. With the text selected, cut in a text
        // field empties the field and leaves the children alone.
        QTest::newRow("cut in a text field cuts text")
            << "presetNameText" << int(Qt::Key_X) << ctrl << all << "";
        // From a combo box, Ctrl+X cuts the selected child rather than text.
        QTest::newRow("cut in a combo box cuts children")
            << "harmonicTypeCombo" << int(Qt::Key_X) << ctrl << QStringList{"C0", "C2"} << "C1";
        QTest::newRow("delete in a text field keeps children")
            << "presetNameText" << int(Qt::Key_Delete) << 0 << all << "";
        QTest::newRow("delete in the list deletes children")
            << "presetsList" << int(Qt::Key_Delete) << 0 << QStringList{"C0", "C2"} << "C1";
        // The window has no undo history, so Ctrl+Z from a combo box leaves the list unchanged.
        QTest::newRow("undo in a combo box does nothing")
            << "harmonicTypeCombo" << int(Qt::Key_Z) << ctrl << all << "C1";
    }

    void editKeys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, names);
        QFETCH(QString, nameText);
        Form1 *form = windowOn(dir, numberedChildren(3));
        selectRows(form, {1});
        // Key events must reach an active window for the shortcuts to be routed by focus.
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto *target = form->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        // Selecting the whole name lets a cut or delete in the text field clear it completely.
        widget<QLineEdit>(form, "presetNameText")->selectAll();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(listNames(form), names);
        // nameText is checked only when the name field has the focus.
        if (focus == QStringLiteral("presetNameText"))
            QCOMPARE(widget<QLineEdit>(form, "presetNameText")->text(), nameText);
    }

    void redoKeyRedoesTheDocumentFromATextField()
    {
        Form1 *form = windowOn(dir, numberedChildren(3));
        selectRows(form, {1});
        form->deletePresetClicked();
        // Focus on the list makes undoCommand act on the document.
        presetsList(form)->setFocus();
        form->undoCommand();
        QCOMPARE(listNames(form).size(), 3);
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        widget<QLineEdit>(form, "amplitudeText")->setFocus();
        // Ctrl+Shift+Z typed into a text field with no text history must redo the document's
        // delete, bringing the list back to 2 children.
        QTest::keyClick(widget<QLineEdit>(form, "amplitudeText"), Qt::Key_Z,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(listNames(form).size(), 2);
    }

    void selectAllFollowsTheFocus()
    {
        Form1 *form = windowOn(dir, numberedChildren(3));
        auto *presetNameText = widget<QLineEdit>(form, "presetNameText");
        presetsList(form)->setFocus();
        // With the list focused, select all selects every row; with the name field focused, it
        // selects the field's whole text instead.
        form->selectAllCommand();
        QCOMPARE(selectedRows(form), (QList<int>{0, 1, 2}));
        presetNameText->setFocus();
        form->selectAllCommand();
        QCOMPARE(presetNameText->selectedText(), presetNameText->text());
    }
};

// The moc include is needed because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(BridgeTest)
#include "bridge_test.moc"
