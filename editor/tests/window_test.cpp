// The main window's shell: start-up, titles, labels, the file flows with their prompts, Exit,
// the About box and the help page.
#include "about.h"
#include "app.h"
#include "captionlabel.h"
#include "fixtures.h"
#include "presetlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextLayout>

// Registers Answer with the meta-type system, which QTest::addColumn<Answer> and QFETCH in
// closePrompt need in order to store the enum in a data row.
Q_DECLARE_METATYPE(Answer)

// No part of `w` is cut off by one of the widgets that hold it.
static bool wholeInView(const QWidget *w)
{
    // Walks every ancestor up to the top-level window and maps w's origin into each one's
    // coordinates. A child at (0, 90) sized 100x20 inside a 100x100 holder ends at y 109, beyond
    // the holder's last row 99, so it counts as cut off.
    for (const QWidget *holder = w->parentWidget(); holder; holder = holder->parentWidget())
        if (!holder->rect().contains(QRect(w->mapTo(holder, QPoint()), w->size())))
            return false;
    // Reached only when every ancestor, the window included, holds the whole rectangle.
    return true;
}

// What a widget's own paint event draws, over white.
static QImage painted(QWidget *w)
{
    // The image has the widget's own size, so two widgets given the same fixed size give images
    // that QCOMPARE can match pixel for pixel.
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    // Filling first gives both images the same white ground wherever the paint event leaves pixels
    // untouched.
    image.fill(Qt::white);
    // An empty region renders the whole widget, and empty flags leave out the window background
    // and the children, so only the paint event's own drawing lands in the image.
    w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The selection label's lines laid out from its whole text: every line but the last as it falls,
// the last elided from the rest.
static QString wholeLayout(const QString &text, const QFont &font, int width)
{
    // The whole text is laid out at once, so breaks fall where they would if nothing were cut,
    // rather than per name.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    // Each line gets the label's width before the next is created, because createLine returns an
    // invalid line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Tested before appending, so the line that would become number selectionLabelLines takes
        // all the remaining text instead of its own share.
        if (lines.size() == Form1::selectionLabelLines - 1) {
            // Starts from this line's first character and runs to the end of the whole text, then
            // elides it to one width, so the last shown line ends in an ellipsis whenever text
            // remains.
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight,
                                                   width);
            // No further lines are wanted; endLayout below still closes the layout after the
            // break.
            break;
        }
        QString shown = text.mid(line.textStart(), line.textLength());
        // A line broken at a space keeps that space in its length; dropping it lets the lines
        // match the label's text.
        while (shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
        lines << shown;
    }
    layout.endLayout();
    // Lines are joined with newlines, the form the selection label's text is compared in.
    return lines.join(QLatin1Char('\n'));
}

// Tests for the main window that check shared app state, shown windows and what the scripted fake
// recorded. One temporary folder serves every test, and init rewrites the sample files in it
// before each test.
class WindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Paths of the sample files that init writes: a three-child chain, a two-preset chain that
    // loops forever, and a single preset.
    QString chain, endless, single;

    // Shows the window before opening, so a failed open leaves a visible empty window; the failure
    // only warns and lets the calling test fail on its own checks.
    Form1 *openedWindow(const QString &path)
    {
        auto *form = new Form1();
        form->show();
        if (!form->openfile(path))
            qWarning("could not open %s", qPrintable(path));
        return form;
    }

  private slots:
    void init()
    {
        // Called before the files are written, on the same folder, so every test starts from the
        // same script and folder.
        startScript(dir.path());
        // numberedChildren(3) gives children named C0, C1 and C2, the names
        // openLoadsEmptyWindowThenOpensNewWindows lists.
        chain = writeFile(dir, QStringLiteral("chain.txt"), presetText(numberedChildren(3)));
        // Preset B carries Repeat_Sequence=0, which makes this chain count as an infinite loop in
        // runTimeLabelIsRedForever and saveOfInfiniteLoopAsksFirst.
        endless = writeFile(
            dir, QStringLiteral("endless.txt"),
            presetText(
                {{QStringLiteral("PresetName=A"), QStringLiteral("Loaded_Frequencies=100=60")},
                 {QStringLiteral("PresetName=B"), QStringLiteral("Repeat_Sequence=0"),
                  QStringLiteral("Loaded_Frequencies=100=60")}}));
        single = writeFile(dir, QStringLiteral("single.txt"),
                           presetText({{QStringLiteral("PresetName=Solo")}}));
    }

    void cleanup()
    {
        // Closing can itself raise prompts, so windows are closed before the fake's record is
        // checked.
        closeAllWindows();
        // Any request that found no scripted answer fails the test and is named in the message; a
        // test that expects one must clear the list, as saveAsStartsAtTheDocument does.
        QVERIFY2(fake().unanswered.isEmpty(), qPrintable(fake().unanswered.join(", ")));
    }

    void startUpOpensEachArgumentThatOpens()
    {
        const QString missing = dir.filePath(QStringLiteral("missing.txt"));
        // The file is one quoted line with no line end, and start-up reports it as "line too
        // long".
        const QString cut = writeFile(dir, QStringLiteral("cut.txt"), "\"PresetName=A\"");
        // Of three arguments only the middle one opens, so exactly one window results and both
        // failures are printed in argument order.
        const QList<Form1 *> shown = app::startUp({missing, chain, cut});
        QCOMPARE(shown.size(), 1);
        QCOMPARE(app::forms().size(), 1);
        QCOMPARE(shown[0]->windowTitle(), QStringLiteral("chain.txt - Linkora"));
        QVERIFY(shown[0]->message().isEmpty());
        // Each file that did not open is named with its reason on the standard error stream.
        QCOMPARE(fake().printed.size(), 2);
        const QString unable = QStringLiteral("Catenix: Unable to open preset file ");
        QVERIFY2(fake().printed[0].startsWith(unable + missing), qPrintable(fake().printed[0]));
        QVERIFY2(fake().printed[1].startsWith(QStringLiteral("Catenix: ") + cut +
                                              QStringLiteral(": line too long")),
                 qPrintable(fake().printed[1]));
        shown[0]->close();
        // Closing the only window ends the program exactly once.
        QCOMPARE(fake().endProgramCalls, 1);
    }

    void startUpWithoutArgumentsShowsOneEmptyWindow()
    {
        // With no arguments one window still appears, titled without "Untitled".
        const QList<Form1 *> shown = app::startUp({});
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0]->isVisible());
        QCOMPARE(shown[0]->windowTitle(), QStringLiteral("Linkora"));
        QVERIFY(!shown[0]->havedoc);
        // The first tab's first child stays disabled while no document is loaded.
        QVERIFY(!widget<QTabWidget>(shown[0], "tabControl")
                     ->widget(0)
                     ->findChild<QWidget *>()
                     ->isEnabled());
    }

    void title_data()
    {
        QTest::addColumn<QString>("docName");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("title");
        // An empty name reads as Untitled, and an edited document adds "(Edited)" before the
        // program name.
        QTest::newRow("untitled") << QString() << false << "Untitled - Linkora";
        QTest::newRow("untitled edited") << QString() << true << "Untitled (Edited) - Linkora";
        // Both backslash and slash paths are cut to the bare file name.
        QTest::newRow("backslash path")
            << "D:\\Presets\\Morning.txt" << false << "Morning.txt - Linkora";
        QTest::newRow("slash path edited")
            << "/home/p/Morning.txt" << true << "Morning.txt (Edited) - Linkora";
        QTest::newRow("bare name") << "Morning.txt" << false << "Morning.txt - Linkora";
    }

    void title()
    {
        QFETCH(QString, docName);
        QFETCH(bool, edited);
        QFETCH(QString, title);
        Form1 form;
        // A different name is set first, so each row also shows that setDocName replaces an
        // earlier name, an empty one included.
        form.setDocName(QStringLiteral("/old/Other.txt"), false);
        form.setDocName(docName, edited);
        QCOMPARE(form.windowTitle(), title);
    }

    void presetCount_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        // Only a count of 1 takes the singular; 0 is plural, like 2.
        QTest::newRow("0") << 0 << "0 presets";
        QTest::newRow("1") << 1 << "1 preset";
        QTest::newRow("2") << 2 << "2 presets";
    }

    void presetCount()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        Form1 form;
        form.setPresetCount(n);
        QCOMPARE(widget<QLabel>(&form, "presetCountLabel")->text(), text);
    }

    void runTimeLabelIsRedForever()
    {
        // Preset B's Repeat_Sequence=0 makes the estimate "forever", with a red style sheet.
        Form1 *form = openedWindow(endless);
        QCOMPARE(widget<QLabel>(form, "runTimeLabel")->text(),
                 QStringLiteral("Estimated time forever"));
        QVERIFY(form->infiniteloop);
        QVERIFY(widget<QLabel>(form, "runTimeLabel")->styleSheet().contains(QStringLiteral("red")));
        // The three-child chain gives a finite time of three minutes and an empty style sheet, so
        // only the looping case is red.
        Form1 *finite = openedWindow(chain);
        QCOMPARE(widget<QLabel>(finite, "runTimeLabel")->text(),
                 QStringLiteral("Estimated time 00:03:00"));
        QVERIFY(!finite->infiniteloop);
        QVERIFY(widget<QLabel>(finite, "runTimeLabel")->styleSheet().isEmpty());
    }

    void openLoadsEmptyWindowThenOpensNewWindows()
    {
        Form1 *form = Form1::newForm();
        // One answer is used per openCommand, in order: load into the empty window, open single in
        // a new one, pick chain again, and pick a file that does not exist.
        fake().openFileAnswers = {chain, single, chain, dir.filePath(QStringLiteral("none.txt"))};
        form->openCommand();
        QCOMPARE(app::forms().size(), 1);
        QVERIFY(form->havedoc);
        QCOMPARE(listNames(form), (QStringList{"C0", "C1", "C2"}));
        QCOMPARE(widget<QLabel>(form, "presetCountLabel")->text(), QStringLiteral("3 presets"));
        // The filter keeps the caption-then-pattern form joined by a bar.
        QCOMPARE(fake().dialogs[0].filter, QStringLiteral("Orvane Chain Preset (*.txt)|*.txt"));
        QCOMPARE(fake().dialogs[0].defaultExtension, QStringLiteral("txt"));

        // Since form now holds a document, the chosen file goes to a second window instead of
        // replacing its own.
        form->openCommand(); // a window holding a document opens another one
        QCOMPARE(app::forms().size(), 2);
        QCOMPARE(app::forms()[1]->windowTitle(), QStringLiteral("single.txt - Linkora"));

        // Choosing chain, already shown in the first window, adds no window.
        app::forms()[1]->openCommand(); // already open: nothing new
        QCOMPARE(app::forms().size(), 2);

        // Even an open that fails adds a visible empty window, with the reason in its message.
        form->openCommand(); // a failed open still shows the new, empty window
        QCOMPARE(app::forms().size(), 3);
        Form1 *failed = app::forms()[2];
        QVERIFY(failed->isVisible());
        QVERIFY(!failed->havedoc);
        QVERIFY(failed->message().startsWith(QStringLiteral("Unable to open preset file")));
    }

    void failedOpenKeepsTheWindowAsItWas()
    {
        Form1 *form = openedWindow(chain);
        // A failed open clears havedoc yet keeps the three listed presets and the old title.
        QVERIFY(!form->openfile(dir.filePath(QStringLiteral("none.txt"))));
        QVERIFY(!form->havedoc);
        QCOMPARE(listNames(form).size(), 3);
        QCOMPARE(form->windowTitle(), QStringLiteral("chain.txt - Linkora"));
        QVERIFY(!form->message().isEmpty());
    }

    void saveInEmptyWindowShowsNoPresetToSave()
    {
        Form1 *form = Form1::newForm();
        fake().messageAnswers = {Answer::Ok};
        // With no document, saving shows a single Ok box and never opens a file dialog.
        form->saveCommand();
        QCOMPARE(fake().messages.size(), 1);
        QCOMPARE(fake().messages[0].text, QStringLiteral("No preset to save"));
        QCOMPARE(fake().messages[0].caption, QStringLiteral("Saving Untitled"));
        QVERIFY(fake().messages[0].buttons == Buttons::Ok);
        QVERIFY(fake().dialogs.isEmpty());
    }

    void saveOfInfiniteLoopAsksFirst()
    {
        Form1 *form = openedWindow(endless);
        const QByteArray before = readFile(endless);
        selectRows(form, {0});
        // Row 0 is edited so that saving has a change to write.
        form->document().setAmplitude(3, form->selection());
        // Answering No to the loop warning must leave the file byte for byte as before.
        fake().messageAnswers = {Answer::No};
        form->saveCommand();
        const MessageBoxRequest &ask = fake().messages.last();
        QCOMPARE(ask.text, QStringLiteral("This chained preset \"endless.txt\" has an infinite "
                                          "loop. Do you still want to save preset?"));
        QCOMPARE(ask.caption, QStringLiteral("endless.txt - Edited"));
        // A Yes/No question that starts on No, so a careless Enter keeps the file unchanged.
        QVERIFY(ask.buttons == Buttons::YesNo && ask.defaultButton == Answer::No && ask.question);
        QCOMPARE(readFile(endless), before);

        // Yes goes on and writes the file, then reports its full path.
        fake().messageAnswers = {Answer::Yes};
        form->saveCommand();
        QVERIFY(readFile(endless) != before);
        QCOMPARE(form->message(), QStringLiteral("Saved ") + endless);
    }

    void saveAsRenamesTheWindow()
    {
        Form1 *form = openedWindow(chain);
        selectRows(form, {1});
        form->document().setAmplitude(9, form->selection());
        form->setEdited(true);
        const QString target = dir.filePath(QStringLiteral("renamed.txt"));
        // The first dialog answer is empty, a cancelled dialog; the second is a real target.
        fake().saveFileAnswers = {QString(), target};
        // Cancelling the dialog returns Cancel and leaves the edited flag set.
        QVERIFY(form->saveAs(true) == Answer::Cancel);
        QVERIFY(form->edited);
        // A successful Save As renames the window to the new file and drops "(Edited)"; row 1's
        // amplitude 9 is written to that file.
        QVERIFY(form->saveAs(true) == Answer::Ok);
        QCOMPARE(form->windowTitle(), QStringLiteral("renamed.txt - Linkora"));
        QCOMPARE(form->message(), QStringLiteral("Saved ") + target);
        QVERIFY(readFile(target).contains("\"Out1_Amplitude=9\"\r\n"));
        QCOMPARE(fake().dialogs.last().filter, QStringLiteral("Orvane Chain Preset (*.txt)|*.txt"));

        // A path inside folders that do not exist cannot be written: the call returns No and the
        // message starts with "Unable to open".
        fake().saveFileAnswers = {dir.filePath(QStringLiteral("no/such/dir/x.txt"))};
        QVERIFY(form->saveAs(false) == Answer::No);
        QVERIFY(form->message().startsWith(QStringLiteral("Unable to open")));
    }

    void closePrompt_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<Answer>("answer");
        // An empty string stands for a cancelled save dialog; any other value is a file name
        // inside the temporary folder.
        QTest::addColumn<QString>("dialogAnswer"); // "-" when no dialog is expected
        QTest::addColumn<bool>("closes");
        QTest::newRow("cancel") << true << Answer::Cancel << "-" << false;
        QTest::newRow("no") << true << Answer::No << "-" << true;
        QTest::newRow("yes saves the file") << true << Answer::Yes << "-" << true;
        QTest::newRow("yes untitled, dialog cancelled") << false << Answer::Yes << "" << false;
        QTest::newRow("yes untitled, saved") << false << Answer::Yes << "new.txt" << true;
    }

    void closePrompt()
    {
        QFETCH(bool, named);
        QFETCH(Answer, answer);
        QFETCH(QString, dialogAnswer);
        QFETCH(bool, closes);
        Form1 *form = Form1::newForm();
        // A named case edits chain.txt; an untitled case pastes two children from the fake
        // clipboard into a new window, leaving it without a file name.
        if (named) {
            QVERIFY(form->openfile(chain));
            selectRows(form, {0});
            form->document().setAmplitude(4, form->selection());
        } else {
            fake().hasClipboard = true;
            fake().clipboard = QString::fromLatin1(presetText(numberedChildren(2)));
            form->pasteCommand();
        }
        form->setEdited(true);
        QPointer<Form1> guard(form);
        // One answer for the save-changes prompt; a save dialog is scripted only for rows that
        // expect one.
        fake().messageAnswers = {answer};
        if (dialogAnswer != QStringLiteral("-"))
            fake().saveFileAnswers = {dialogAnswer.isEmpty() ? QString()
                                                             : dir.filePath(dialogAnswer)};
        form->close();
        // The first recorded message is the save-changes prompt raised by close.
        const MessageBoxRequest &ask = fake().messages.first();
        const QString shortName = named ? QStringLiteral("chain.txt") : QStringLiteral("Untitled");
        QCOMPARE(ask.text,
                 QStringLiteral("Do you want to save changes made to preset \"") + shortName +
                     QStringLiteral("\"? Your changes will be lost if you don't save them."));
        QCOMPARE(ask.caption, shortName + QStringLiteral(" - Edited"));
        // Three buttons starting on Yes: Yes saves, No discards, Cancel keeps the window.
        QVERIFY(ask.buttons == Buttons::YesNoCancel && ask.defaultButton == Answer::Yes);
        QCOMPARE(form->isclosed, closes);
        // A window that stays open also stays in app::forms and keeps its edited flag.
        QCOMPARE(app::forms().contains(form), !closes);
        if (!closes)
            QVERIFY(form->edited);
        if (closes && answer == Answer::Yes)
            QVERIFY(readFile(named ? chain : dir.filePath(dialogAnswer)).contains("C0"));
        if (named && answer == Answer::Yes)
            QVERIFY(readFile(chain).contains("\"Out1_Amplitude=4\"\r\n"));
    }

    void exitStopsAtTheFirstCancel()
    {
        Form1 *first = openedWindow(chain);
        Form1 *second = openedWindow(single);
        first->setEdited(true);
        second->setEdited(true);
        // Answers go to each edited window in order: the first says No and closes, the second says
        // Cancel.
        fake().messageAnswers = {Answer::No, Answer::Cancel};
        first->exitCommand();
        QVERIFY(first->isclosed);
        QVERIFY(!second->isclosed);
        // Cancel stops the exit: the second window stays, and the program is not ended.
        QCOMPARE(app::forms(), QList<Form1 *>{second});
        QCOMPARE(fake().endProgramCalls, 0);

        fake().messageAnswers = {Answer::No};
        second->exitCommand();
        // Once the last window closes the program is ended; at least once, since closing the last
        // window may end it as well.
        QVERIFY(app::forms().isEmpty());
        QVERIFY(fake().endProgramCalls >= 1);
    }

    void aboutBoxOpensOverItsWindow()
    {
        Form1 *form = Form1::newForm();
        // The window is moved first so the About box has a known place to centre on.
        form->move(420, 260);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        widget<QAction>(form, "aboutToolStripMenuItem")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(form->about));
        const QPoint offset =
            form->about->frameGeometry().center() - form->frameGeometry().center();
        // Frame centres may differ by at most 4 pixels in total, allowing for rounding and frame
        // sizes.
        QVERIFY2(offset.manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
    }

    // Save As proposes the document's own file; an untitled document starts in the folder of the
    // file chosen last.
    void saveAsStartsAtTheDocument()
    {
        Form1 *form = openedWindow(chain);
        showActive(form);
        QTest::keyClick(presetsList(form), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // With a named document, the save dialog starts at the document's own file.
        QCOMPARE(fake().dialogs.last().start, chain);

        QDir(dir.path()).mkpath(QStringLiteral("sub"));
        const QString other =
            writeFile(dir, QStringLiteral("sub/other.txt"), presetText(numberedChildren(2)));
        fake().openFileAnswers = {other};
        // form already holds chain, so this open goes to a new window, and sub becomes the folder
        // chosen last.
        widget<QAction>(form, "openMenuItem")->trigger();
        Form1 *untitled = Form1::newForm();
        fake().hasClipboard = true;
        fake().clipboard = QString::fromLatin1(presetText(numberedChildren(2)));
        showActive(untitled);
        presetsList(untitled)->setFocus();
        QTest::keyClick(presetsList(untitled), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(presetsList(untitled), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // The untitled window's Save As starts in sub, the folder of the file opened last.
        QCOMPARE(fake().dialogs.last().start, dir.filePath(QStringLiteral("sub")));
        // No save answer was scripted, so both save dialogs went unanswered; the list is cleared
        // so cleanup passes.
        QCOMPARE(fake().unanswered, (QStringList{"save dialog", "save dialog"}));
        fake().unanswered.clear();
    }

    void aboutBoxIsOnePerWindow()
    {
        Form1 *form = Form1::newForm();
        Form1 *other = Form1::newForm();
        form->aboutCommand();
        QPointer<About> box = form->about;
        // A second request on the same window reuses its box.
        form->aboutCommand();
        QCOMPARE(form->about, box);
        // Another window gets a box of its own.
        other->aboutCommand();
        QVERIFY(other->about && other->about != box);
        QCOMPARE(box->windowTitle(), QStringLiteral("About"));
        QCOMPARE(box->label1->text(), QStringLiteral("Linkora"));
        QCOMPARE(box->versionLabel->text(), QStringLiteral("Version 2.4.1340"));
        QCOMPARE(box->pictureBox1->pixmap().size(), QSize(128, 128));

        // Shift+Escape does not close the box; plain Escape does and clears haveabout.
        QTest::keyClick(box, Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(box->isVisible());
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!form->haveabout);
        // Deleting the box is deferred, so posted deletions are run before the guard is checked
        // for null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(box.isNull());
        // After the old box is gone, a new request makes a fresh one.
        form->aboutCommand();
        QVERIFY(form->about && form->haveabout);
    }

    void helpOpensThePageBesideTheExecutable()
    {
        Form1 *form = Form1::newForm();
        // Without the page, nothing is handed to the system and the message names the missing
        // file.
        form->helpCommand();
        QVERIFY(fake().openedWithSystem.isEmpty());
        QVERIFY(form->message().contains(QStringLiteral("catenixhelp.html")));
        QDir(dir.path()).mkpath(QStringLiteral("catenix_help"));
        // The page is written under catenix_help in the folder init gave startScript; the next
        // request opens it.
        writeFile(dir, QStringLiteral("catenix_help/catenixhelp.html"), "<html></html>");
        form->helpCommand();
        QCOMPARE(fake().openedWithSystem,
                 QStringList{dir.filePath(QStringLiteral("catenix_help/catenixhelp.html"))});
    }

    // An install under a prefix: <prefix>/bin/Catenix with its data in <prefix>/share/catenix.
    void installedDataFolderServesBasePresetsAndHelp()
    {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("bin"));
        root.mkpath(QStringLiteral("share/catenix/catenix_help"));
        root.mkpath(QStringLiteral("share/catenix/Preset Collections"));
        writeFile(dir, QStringLiteral("share/catenix/catenix_help/catenixhelp.html"), "<html>");
        writeFile(
            dir, QStringLiteral("share/catenix/Preset Collections/Loud.txt"),
            presetText({{QStringLiteral("PresetName=Loud"), QStringLiteral("Out1_Amplitude=7")}}));
        const QString based = writeFile(
            dir, QStringLiteral("based.txt"),
            presetText({{QStringLiteral("PresetName=A"), QStringLiteral("Base_Preset=Loud")}}));
        // The script now starts from bin, so the data is found under the sibling share/catenix.
        startScript(dir.filePath(QStringLiteral("bin")));

        Form1 *form = openedWindow(based);
        selectRows(form, {0});
        // Preset A names Base_Preset=Loud, and Loud's amplitude 7 appears once A is selected, so
        // base presets are read from the installed collection.
        QCOMPARE(widget<QLineEdit>(form, "amplitudeText")->text(), QStringLiteral("7"));
        form->helpCommand();
        const QString installedPage =
            dir.filePath(QStringLiteral("share/catenix/catenix_help/catenixhelp.html"));
        QCOMPARE(fake().openedWithSystem, QStringList{installedPage});

        // A page beside the executable still comes first.
        root.mkpath(QStringLiteral("bin/catenix_help"));
        writeFile(dir, QStringLiteral("bin/catenix_help/catenixhelp.html"), "<html>");
        // With pages in both places, the one under bin is opened.
        form->helpCommand();
        QCOMPARE(fake().openedWithSystem.last(),
                 dir.filePath(QStringLiteral("bin/catenix_help/catenixhelp.html")));
    }

    // At the window's first size, with every child of a long chain selected, the selection label
    // keeps to its few lines and every settings control stays whole and in view.
    void largeSelectionLeavesTheSettingsUsable()
    {
        Form1 *form = openedWindow(
            writeFile(dir, QStringLiteral("long.txt"), presetText(numberedChildren(10000))));
        auto *tabControl = widget<QTabWidget>(form, "tabControl");
        auto *selectionLabel = widget<QLabel>(form, "selectionLabel");
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QListWidget *list = presetsList(form);
        clickRow(form, 0);
        // Heights are taken after one row is selected, so the label already holds text before the
        // selection grows.
        const int listHeight = list->height();
        const int tabsHeight = tabControl->height();
        // Ctrl+A selects all 10000 children, and the label's text gets far longer than its lines.
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCoreApplication::processEvents(); // the layout follows the label's new text
        QCOMPARE(form->selection().size(), std::size_t(10000));
        QVERIFY(selectionLabel->text().startsWith(
            QStringLiteral("Edits above will affect the following 10000 child presets: C0, C1, ")));
        // The cut text ends in an ellipsis, U+2026.
        QVERIFY(selectionLabel->text().endsWith(QChar(0x2026)));
        // The list and the tabs keep their heights, so the longer text does not take room from
        // them.
        QCOMPARE(list->height(), listHeight);
        QCOMPARE(tabControl->height(), tabsHeight);
        const QFontMetrics metrics(selectionLabel->font());
        // The label stays below one line more than its limit, allowing for margins.
        QVERIFY(selectionLabel->height() <
                (Form1::selectionLabelLines + 1) * metrics.lineSpacing());

        for (int i = 0; i < tabControl->count(); i++) {
            // Each tab is made current in turn, so its controls are shown and laid out before
            // being measured.
            tabControl->setCurrentIndex(i);
            for (QWidget *w : tabControl->widget(i)->findChildren<QWidget *>()) {
                // Only editable controls are checked: line edits, buttons, combo boxes and plain
                // text edits.
                if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractButton *>(w) &&
                    !qobject_cast<QComboBox *>(w) && !qobject_cast<QPlainTextEdit *>(w))
                    continue;
                if (qobject_cast<QComboBox *>(w->parentWidget()))
                    continue; // the text part of a combo box, measured with the box
                const QString name = w->objectName();
                QVERIFY2(w->isVisible() && w->isEnabled(), qPrintable(name));
                // A control shorter than its minimum size hint would show its content cut.
                QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(name));
                QVERIFY2(wholeInView(w), qPrintable(name));
            }
        }
    }

    // The settings' captions draw from kept layouts exactly what a plain label draws, enabled and
    // disabled, whatever their height.
    void captionsDrawAsPlainLabelsDo()
    {
        Form1 *form = openedWindow(chain);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        clickRow(form, 0); // the settings enabled
        // More than 20 captions are expected, so the loop cannot pass on a window that has few.
        const QList<CaptionLabel *> captions = form->findChildren<CaptionLabel *>();
        QVERIFY(captions.size() > 20);
        for (CaptionLabel *caption : captions) {
            for (bool enabled : {true, false}) {
                // The current height plus two fixed ones show that drawing matches at any height,
                // not just the laid-out one.
                for (int height : {caption->height(), 17, 23}) {
                    caption->setEnabled(enabled);
                    caption->setFixedHeight(height);
                    // A plain label takes the caption's text, font, palette, style sheet and size,
                    // so any pixel difference comes from how the caption draws.
                    QLabel plain(caption->text());
                    plain.setFont(caption->font());
                    plain.setPalette(caption->palette());
                    plain.setStyleSheet(caption->styleSheet());
                    plain.setFixedSize(caption->size());
                    plain.setEnabled(caption->isEnabled()); // disabled with its group, too
                    QCOMPARE(painted(caption), painted(&plain));
                }
            }
        }
    }

    // However narrow or wide the names' glyphs, and however long a name without a space, the
    // label shows the lines a layout of the whole text gives, the last one elided.
    void selectionLabelBreaksAsTheWholeTextWould()
    {
        // Narrow glyphs with spaces, short wide names, ordinary words, and a 150-character name
        // without a space that must break inside the word.
        const QStringList kinds = {QStringLiteral("il").repeated(30) + QStringLiteral(" %1"),
                                   QStringLiteral("WMW%1W"), QStringLiteral("Morning ramp %1"),
                                   QStringLiteral("x").repeated(150) + QStringLiteral("%1")};
        for (const QString &kind : kinds) {
            QList<QStringList> blocks;
            QStringList names;
            // 400 names give one preset each, far more text than the label's lines hold.
            for (int i = 0; i < 400; i++) {
                names << kind.arg(i);
                blocks.append({QStringLiteral("PresetName=") + names.last()});
            }
            // Each kind rewrites names.txt, and the windows are closed at the end of the pass so
            // the next one starts alone.
            Form1 *form =
                openedWindow(writeFile(dir, QStringLiteral("names.txt"), presetText(blocks)));
            QVERIFY(QTest::qWaitForWindowExposed(form));
            // All rows are selected, and events are processed so the label's text and layout
            // follow.
            presetsList(form)->selectAll();
            QCoreApplication::processEvents();
            auto *label = widget<QLabel>(form, "selectionLabel");
            const QString whole =
                QStringLiteral("Edits above will affect the following 400 child presets: ") +
                names.join(QStringLiteral(", "));
            QCOMPARE(label->text(),
                     wholeLayout(whole, label->font(), std::max(label->contentsRect().width(), 1)));
            closeAllWindows();
        }
    }

    void screenshotOfAChain()
    {
        // Points the script at the examples folder so Daily Chain's base presets can be found.
        startScript(QStringLiteral(CATENIX_EXAMPLES_DIR));
        Form1 *form = openedWindow(QStringLiteral(CATENIX_EXAMPLES_DIR "/Daily Chain.txt"));
        QCOMPARE(presetsList(form)->count(), 3);
        // Rows 0 and 2 are selected and tab 3 shown, so the picture shows a multi-row selection.
        selectRows(form, {0, 2});
        widget<QTabWidget>(form, "tabControl")->setCurrentIndex(3);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const QString png = QStringLiteral(CATENIX_BUILD_DIR "/catenix-main-window.png");
        // The test fails if the picture cannot be written to the build folder.
        QVERIFY(form->grab().save(png));
        form->aboutCommand();
        // The About box is opened and saved as a second picture.
        QVERIFY(form->about->grab().save(QStringLiteral(CATENIX_BUILD_DIR "/catenix-about.png")));
    }
};

// Creates the application and runs every private slot; the moc include is needed because the class
// is declared in this file.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
