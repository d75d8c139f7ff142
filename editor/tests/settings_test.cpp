// The settings tabs: what each field accepts and commits to the selected children, the messages
// of rejections, mixed selections, Escape, and that refreshing the controls never commits.
#include "fixtures.h"
#include "presetlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <climits>
#include <functional>

namespace {

using Reader = std::function<QString(Doc *, int)>;

// What one child stores for the setting behind a control, as the field would show it.
const QHash<QString, Reader> &readers()
{
// Each macro pairs a control's object name with a lambda that pastes the key into a doc_<key>at
// call: NUMBER formats a floating value as the fields show it, WHOLE prints an integer, and TEXT
// reads a Latin-1 string.
#define NUMBER(name, key)                                                                          \
    {                                                                                              \
        QStringLiteral(name), [](Doc *d, int i) { return formatNumber(doc_##key##at(d, i)); }      \
    }
#define WHOLE(name, key)                                                                           \
    {                                                                                              \
        QStringLiteral(name), [](Doc *d, int i) { return QString::number(doc_##key##at(d, i)); }   \
    }
#define TEXT(name, key)                                                                            \
    {                                                                                              \
        QStringLiteral(name),                                                                      \
            [](Doc *d, int i) { return QString::fromLatin1(doc_##key##at(d, i)); }                 \
    }
    // Built once, on first use, and shared by every test of the program; repeatChainText reads a
    // value of the whole chain, so its reader ignores the child index.
    static const QHash<QString, Reader> table{
        NUMBER("amplitudeText", amplitude),
        NUMBER("runForText", runfor),
        NUMBER("frequencyMultiplierText", frequencymultiplier),
        NUMBER("dwellMultiplierText", dwellmultiplier),
        NUMBER("spacerFreq", spacerfreq),
        NUMBER("gateText", gate),
        NUMBER("phase2Text", phase2),
        NUMBER("shadowConstant", shadowconstant),
        NUMBER("out2Factor", out2factor),
        WHOLE("offset1Text", offset1),
        WHOLE("spacerDwell", spacerdwell),
        WHOLE("wobbleAmplitudeStepsText", wobble_amp_steps),
        WHOLE("wobbleFrequencyStepsText", wobble_freq_steps),
        WHOLE("shadowGen", shadowgen),
        WHOLE("gate1Check", gate1),
        WHOLE("out1Fixed", out1fixed),
        WHOLE("out2Follow", out2follow),
        {QStringLiteral("repeatChainText"),
         [](Doc *d, int) { return QString::number(doc_repeatchain(d)); }},
        TEXT("presetNameText", name),
        TEXT("notesText", comment),
        TEXT("harmonicTypeCombo", harmonictype),
        TEXT("run_from_combo", runfrom),
        TEXT("run_to_combo", runto),
        TEXT("sortFrequenciesCombo", sortfrequencies),
        TEXT("wobbleAmplitudeCombo", wobble_amp),
        TEXT("wobbleFrequencyCombo", wobble_freq),
        TEXT("wobbleHarmonicCombo", wobble_harm),
        WHOLE("modulateCheck", modulate),
    };
#undef NUMBER
#undef WHOLE
#undef TEXT
    return table;
}

QStringList stored(Form1 *form, const QString &control)
{
    QStringList values;
    // A control missing from the table yields an empty std::function, and calling an empty
    // std::function throws std::bad_function_call.
    const Reader read = readers().value(control);
    // One value per child in list order, so a test sees every child, selected or not.
    for (int i = 0; i < doc_childrencount(form->document().handle()); i++)
        values.append(read(form->document().handle(), i));
    return values;
}

void setText(QWidget *field, const QString &text)
{
    // Sets the text without key events; widgets of other types are left as they are.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->setText(text);
    else if (auto *notes = qobject_cast<QPlainTextEdit *>(field))
        notes->setPlainText(text);
}

// Types as a keyboard does: each key goes to the widget that has the focus at that moment.
void typeKeys(const QString &keys)
{
    // The focused widget is looked up again for each key, so when a commit moves the focus, the
    // next key lands where the focus now is.
    for (const QChar c : keys) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus, qPrintable(QStringLiteral("no focus for '%1' of '%2'").arg(c).arg(keys)));
        // The char overload of keyClick sends the character as one key press.
        QTest::keyClick(focus, c.toLatin1());
    }
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, modifiers);
}

void click(QWidget *widget, QPoint at = QPoint())
{
    // A null point means the centre of the widget.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// Brings up the tab that holds `control` as the user would, by clicking it.
void clickTabOf(Form1 *form, QWidget *control)
{
    // Clicks the tab whose page contains the control; a control outside every page leaves the tabs
    // alone.
    QTabBar *bar = widget<QTabWidget>(form, "tabControl")->tabBar();
    for (int i = 0; i < widget<QTabWidget>(form, "tabControl")->count(); i++)
        if (widget<QTabWidget>(form, "tabControl")->widget(i)->isAncestorOf(control))
            click(bar, bar->tabRect(i).center());
}

// Clicks into a text field or the text of a combo box and puts the cursor at its end.
void clickInto(QWidget *control)
{
    auto *box = qobject_cast<QComboBox *>(control);
    // An editable combo box is clicked in its line edit, and a plain text edit in its viewport,
    // which is the widget that receives its mouse events.
    QWidget *text = box ? box->lineEdit() : control;
    if (auto *notes = qobject_cast<QPlainTextEdit *>(control))
        text = notes->viewport();
    click(text);
    // End reaches the end of a one-line text; a plain text edit needs Ctrl+End to reach the end of
    // the whole text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End,
                    box || qobject_cast<QLineEdit *>(control) ? Qt::NoModifier
                                                              : Qt::ControlModifier);
}

// Moves the focus from `field` to the list; answers whether the field took the focus back.
bool leave(Form1 *form, QWidget *field)
{
    // Moving the focus to the list is what makes the field commit; processEvents lets any focus
    // change made in response take effect before the check.
    presetsList(form)->setFocus();
    QCoreApplication::processEvents();
    // True means the field took the focus back, which the tests expect exactly when a rejection
    // message is shown.
    return field->hasFocus();
}

} // namespace

class SettingsTest : public WindowTestCase {
    Q_OBJECT
    QString chain;

    // Children C0, C1, C2 with amplitudes 0, 1, 2; C0 has notes.
    Form1 *openChain()
    {
        // Three children, C0 to C2, with amplitudes 0, 1 and 2; only C0 gets notes.
        QList<QStringList> children = numberedChildren(3);
        children[0].append(QStringLiteral("Preset_Notes=old"));
        chain = writeFile(dir, QStringLiteral("chain.txt"), presetText(children));
        auto *form = new Form1();
        // A failed open only warns; the checks that follow then fail on their own.
        if (!form->openfile(chain))
            qWarning("could not open %s", qPrintable(chain));
        showActive(form);
        return form;
    }

    QWidget *control(Form1 *form, const QString &name)
    {
        // Unlike widget<>, a missing control only logs a warning and returns null, so a
        // data-driven test can check it with QVERIFY.
        auto *found = form->findChild<QWidget *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }

  private slots:
    // initTestCase runs once before the first test, so the default locale holds for every test and
    // data row here.
    void initTestCase()
    {
        // A decimal comma locale: fields must still show and read '.' numbers.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void fields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after"); // per child; empty when nothing may change

        // Adds one data row; by default children 0 and 2 are selected, whose amplitudes 0 and 2
        // differ.
        auto row = [&](const char *name, const char *field, const QString &typed,
                       const QString &message, const QStringList &after,
                       const QList<int> &rows = {0, 2}) {
            QTest::newRow(name) << QString::fromLatin1(field) << rows << typed << message << after;
        };
        // An empty message means the value is accepted; an empty list of values after means every
        // child must keep what it stored before.
        const QString noMessage;
        const QStringList unchanged;
        // Amplitudes 0 and 2: the field is empty for the mixed pair.
        row("mixed left empty", "amplitudeText", "", noMessage, unchanged);
        // An accepted value goes to both selected children, while child 1 keeps its own.
        row("amplitude both", "amplitudeText", "6", noMessage, {"6", "1", "6"});
        row("amplitude decimal", "amplitudeText", "2.5", noMessage, {"2.5", "1", "2.5"});
        row("amplitude top", "amplitudeText", "20", noMessage, {"20", "1", "20"});
        // 25 lies above 20, the top that the row before accepts.
        row("amplitude above", "amplitudeText", "25", "Invalid Amplitude: 25", unchanged);
        row("amplitude negative", "amplitudeText", "-0.5", "Invalid Amplitude: -0.5", unchanged);
        // Under the German default locale "2,5" would be a number, yet the field refuses it: the
        // fields read only '.' as the decimal point.
        row("amplitude comma", "amplitudeText", "2,5", "Invalid Amplitude: 2,5", unchanged);
        row("amplitude grouped", "amplitudeText", "1,000", "Invalid Amplitude: 1,000", unchanged);
        row("amplitude nan", "amplitudeText", "nan", "Invalid Amplitude: nan", unchanged);
        row("amplitude word", "amplitudeText", "abc", "Invalid Amplitude: abc", unchanged);
        // Offsets are whole numbers from -100 to 100; -101 and 2.5 are refused.
        row("offset bottom", "offset1Text", "-100", noMessage, {"-100", "0", "-100"});
        row("offset top", "offset1Text", "100", noMessage, {"100", "0", "100"});
        row("offset below", "offset1Text", "-101", "Invalid Offset for Out1: -101", unchanged);
        row("offset fraction", "offset1Text", "2.5", "Invalid Offset for Out1: 2.5", unchanged);
        row("run for", "runForText", "1.5", noMessage, {"1.5", "0", "1.5"});
        // Accepted at the top of the range; the file keeps ten significant digits.
        row("frequency multiplier top", "frequencyMultiplierText", "9999999999.99", noMessage,
            {"10000000000", "1", "10000000000"});
        // 10000000000 is refused although 9999999999.99 is accepted and stored as the same number,
        // so the limit applies to the typed value.
        row("frequency multiplier above", "frequencyMultiplierText", "10000000000",
            "Invalid Frequency Multiplier: 10000000000", unchanged);
        row("dwell multiplier above", "dwellMultiplierText", "1000000",
            "Invalid Dwell Multiplier: 1000000", unchanged);
        // 1e308 is still a finite double and is stored as "1e+308"; 1e309 overflows and is
        // refused.
        row("spacer huge", "spacerFreq", "1e308", noMessage, {"1e+308", "0", "1e+308"});
        row("spacer overflow", "spacerFreq", "1e309", "Invalid spacer frequency: 1e309", unchanged);
        row("spacer dwell negative", "spacerDwell", "-1", "Invalid spacer dwell: -1", unchanged);
        row("gate top", "gateText", "66", noMessage, {"66", "0", "66"});
        row("gate above", "gateText", "66.01", "Invalid Gate: 66.01", unchanged);
        row("phase top", "phase2Text", "360", noMessage, {"360", "0", "360"});
        // Child 1 keeps the 16 it already stores.
        row("amplitude steps top", "wobbleAmplitudeStepsText", "32766", noMessage,
            {"32766", "16", "32766"});
        row("frequency steps above", "wobbleFrequencyStepsText", "101",
            "Invalid Frequency Wobble Steps: 101", unchanged);
        // The repeat count belongs to the whole chain, so every child reads the same value;
        // 2147483647 is INT_MAX, and one more is refused.
        row("repeat chain top", "repeatChainText", "2147483647", noMessage,
            {"2147483647", "2147483647", "2147483647"});
        row("repeat chain above", "repeatChainText", "2147483648",
            "Invalid Repeat Chain: 2147483648", unchanged);
        row("name", "presetNameText", "Morning", noMessage, {"Morning", "C1", "Morning"});
        // With only child 0 selected, an empty name is refused.
        row("name empty", "presetNameText", "", "Invalid Preset Name", unchanged, {0});
        row("name quote", "presetNameText", "a\"b",
            "Invalid Preset Name Can't contain quote character (\")", unchanged);
        // Clearing the notes is accepted; only C0 had notes, so all three children end without
        // any.
        row("notes empty", "notesText", "", noMessage, {"", "", ""}, {0});
        // A newline typed into the notes is stored as CR LF.
        row("notes lines", "notesText", "one\ntwo", noMessage, {"one\r\ntwo", "", "one\r\ntwo"});
        row("notes quote", "notesText", "say \"hi\"",
            "Invalid Notes Can't contain quote character (\")", unchanged);
        row("shadow generator", "shadowGen", "3", noMessage, {"3", "0", "3"});
        row("shadow generator negative", "shadowGen", "-1", "Invalid Shadow Generator: -1",
            unchanged);
        // Unlike the shadow generator, the shadow constant accepts a negative value.
        row("shadow constant negative", "shadowConstant", "-12.5", noMessage,
            {"-12.5", "0", "-12.5"});
        row("out 2 factor", "out2Factor", "2", noMessage, {"2", "0", "2"});
    }

    void fields()
    {
        QFETCH(QString, field);
        QFETCH(QList<int>, rows);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        Form1 *form = openChain();
        selectRows(form, rows);
        QWidget *edit = control(form, field);
        QVERIFY(edit);
        // The values from before the edit, compared when a row expects no change.
        const QStringList before = stored(form, field);
        edit->setFocus();
        QVERIFY(edit->hasFocus());
        // Sets the text without key events, so nothing is committed until the field is left.
        setText(edit, typed);
        // Leaving the field is the commit: an accepted value is stored as the focus moves to the
        // list.
        const bool kept = leave(form, edit);
        QCOMPARE(form->message(), message);
        // The field keeps the focus exactly when a message reports a rejection.
        QCOMPARE(kept, !message.isEmpty());
        QCOMPARE(stored(form, field), after.isEmpty() ? before : after);
        // The edited flag and the title marker follow whether any stored value changed.
        QCOMPARE(form->edited, !after.isEmpty());
        QCOMPARE(form->windowTitle().contains(QStringLiteral(" (Edited)")), !after.isEmpty());
    }

    void clearedFieldThenEscapeRestores()
    {
        Form1 *form = openChain();
        selectRows(form, {1});
        QLineEdit *amp = widget<QLineEdit>(form, "amplitudeText");
        // With child 1 alone selected, the field shows its amplitude, 1.
        QCOMPARE(amp->text(), QStringLiteral("1"));
        amp->setFocus();
        amp->clear();
        // For one child an empty field is refused, unlike the mixed pair in the data rows, where
        // empty keeps each child's value; the message has no value after its name.
        QVERIFY(leave(form, amp));
        QCOMPARE(form->message(), QStringLiteral("Invalid Amplitude"));
        amp->setText(QStringLiteral("25"));
        QVERIFY(leave(form, amp));
        QCOMPARE(form->message(), QStringLiteral("Invalid Amplitude: 25"));
        // Escape puts back the stored value, so the next leave commits nothing and clears the
        // message.
        QTest::keyClick(amp, Qt::Key_Escape);
        QCOMPARE(amp->text(), QStringLiteral("1"));
        QVERIFY(!leave(form, amp));
        QVERIFY(form->message().isEmpty());
        QVERIFY(!form->edited);
        // None of the refused attempts left an undo step.
        QVERIFY(!doc_canundo(form->document().handle()));
    }

    void escapeRestoresTheTextOfTheCurrentSelection()
    {
        Form1 *form = openChain();
        selectRows(form, {1});
        QPlainTextEdit *notes = widget<QPlainTextEdit>(form, "notesText");
        notes->setFocus();
        // Focusing the notes of child 1 and leaving them unchanged commits nothing.
        QVERIFY(!leave(form, notes));
        selectRows(form, {0});
        notes->setFocus(); // the same field again: its record stays, made for child 1
        notes->setPlainText(QStringLiteral("typed"));
        QTest::keyClick(notes, Qt::Key_Escape);
        // Escape restores the notes of child 0, now selected, and not those of child 1, for which
        // the field was first focused.
        QCOMPARE(notes->toPlainText(), QStringLiteral("old"));
        QVERIFY(!leave(form, notes));
        QCOMPARE(stored(form, QStringLiteral("notesText")), (QStringList{"old", "", ""}));
    }

    void pendingChangeGoesToTheSelectionItWasMadeFor()
    {
        Form1 *form = openChain();
        auto *amplitudeText = widget<QLineEdit>(form, "amplitudeText");
        selectRows(form, {0});
        amplitudeText->setFocus();
        amplitudeText->setText(QStringLiteral("9"));
        // A click on row 2 commits the pending 9 to child 0 before the selection changes; the
        // field then shows child 2's amplitude.
        const QRect item = presetsList(form)->visualItemRect(presetsList(form)->item(2));
        QTest::mouseClick(presetsList(form)->viewport(), Qt::LeftButton, {}, item.center());
        QCOMPARE(selectedRows(form), (QList<int>{2}));
        QCOMPARE(stored(form, QStringLiteral("amplitudeText")), (QStringList{"9", "1", "2"}));
        QCOMPARE(amplitudeText->text(), QStringLiteral("2"));
    }

    void refreshingNeverCommits()
    {
        Form1 *form = openChain();
        auto *amplitudeText = widget<QLineEdit>(form, "amplitudeText");
        Doc *doc = form->document().handle();
        const int sel[] = {1};
        QVERIFY(!doc_canundo(doc));
        // Set through the document, not the window, so that this is the only undo step; the
        // selections and the reload below must add none.
        doc_setharmonictype(doc, "Octave", sel, 1); // the one recorded change
        // Each selection, the empty one included, refreshes the controls, and none of these
        // refreshes may commit.
        for (const QList<int> &rows : {QList<int>{0}, {1}, {0, 1, 2}, {2}, {}})
            selectRows(form, rows);
        form->reload();
        QVERIFY(!form->edited);
        QVERIFY(doc_canundo(doc));
        // Undoing the one step leaves nothing to undo, so no refresh added a step.
        doc_undo(doc, nullptr, 0);
        QVERIFY(!doc_canundo(doc));

        {
            // While this object lives, leaving the field records nothing, as the check after the
            // block shows.
            const SuspendedUpdates suspended(*form);
            amplitudeText->setFocus();
            amplitudeText->setText(QStringLiteral("7"));
            QVERIFY(!leave(form, amplitudeText));
        }
        QVERIFY(!doc_canundo(doc));
    }

    void closingCommitsTheFocusedField()
    {
        Form1 *form = openChain();
        auto *amplitudeText = widget<QLineEdit>(form, "amplitudeText");
        selectRows(form, {1});
        amplitudeText->setFocus();
        amplitudeText->setText(QStringLiteral("25"));
        // Closing commits the focused field first; the refused value keeps the window open with
        // the message, before any save prompt.
        QVERIFY(!form->close());
        QCOMPARE(form->message(), QStringLiteral("Invalid Amplitude: 25"));
        QVERIFY(fake().messages.isEmpty());

        amplitudeText->setText(QStringLiteral("6"));
        // The scripted Cancel answers the save prompt, so the window stays open.
        fake().messageAnswers = {Answer::Cancel};
        QVERIFY(!form->close()); // the typed value made the window edited: it asks
        QCOMPARE(fake().messages.size(), 1);
        // The 6 was committed to child 1 before the prompt was shown.
        QCOMPARE(stored(form, QStringLiteral("amplitudeText")), (QStringList{"0", "6", "2"}));
    }

    void comboCommitsOnEveryChange()
    {
        Form1 *form = openChain();
        Doc *doc = form->document().handle();
        const int sel[] = {0, 1, 2};
        // All three children start as Octave, so the selected pair shows it.
        doc_setharmonictype(doc, "Octave", sel, 3);
        selectRows(form, {0, 2});
        QComboBox *box = widget<QComboBox>(form, "harmonicTypeCombo");
        QCOMPARE(box->currentText(), QStringLiteral("Octave"));
        box->setFocus();
        // Clearing the line edit commits at once and is refused with a message.
        box->lineEdit()->clear();
        QCOMPARE(form->message(), QStringLiteral("Invalid Harmonic Type"));
        QStringList seen;
        // Each key commits to the selected children, so child 0's stored text grows by one letter
        // with each key.
        for (const QChar c : QStringLiteral("Oct")) {
            QTest::keyClick(box->lineEdit(), c.toLatin1());
            seen.append(QString::fromLatin1(doc_harmonictypeat(doc, 0)));
        }
        QCOMPARE(seen, (QStringList{"O", "Oc", "Oct"}));
        QCOMPARE(stored(form, QStringLiteral("harmonicTypeCombo")),
                 (QStringList{"Oct", "Octave", "Oct"}));
        // Choosing an item commits it to children 0 and 2, bringing all three back to Octave.
        box->setCurrentIndex(box->findText(QStringLiteral("Octave")));
        QCOMPARE(stored(form, QStringLiteral("harmonicTypeCombo")),
                 (QStringList{"Octave", "Octave", "Octave"}));
        box->setCurrentIndex(box->findText(QStringLiteral("-")));
        QCOMPARE(QString::fromLatin1(doc_harmonictypeat(doc, 2)), QStringLiteral("-"));
        // Text with a quote is refused, and the last committed value, "-", stays.
        box->lineEdit()->setText(QStringLiteral("a\"b"));
        QCOMPARE(form->message(),
                 QStringLiteral("Invalid Harmonic Type Can't contain quote character (\")"));
        QCOMPARE(QString::fromLatin1(doc_harmonictypeat(doc, 2)), QStringLiteral("-"));
        QVERIFY(!leave(form, box)); // a combo box does not hold the focus
        // Eight is the item count the form starts with, as controlsAndItems checks.
        QCOMPARE(box->count(), 8);  // typing never adds items
    }

    void mixedCheckBoxClearsThenSets()
    {
        Form1 *form = openChain();
        Doc *doc = form->document().handle();
        const int first[] = {0};
        // Only child 0 has gate 1 on, so the pair 0 and 1 shows partly checked.
        doc_setgate1(doc, 1, first, 1);
        selectRows(form, {0, 1});
        QCheckBox *box = widget<QCheckBox>(form, "gate1Check");
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
        // From partly checked, the first click clears both selected children; the second sets
        // them, giving 1, 1, 0, while child 2 is untouched.
        box->click();
        QCOMPARE(box->checkState(), Qt::Unchecked);
        QCOMPARE(stored(form, QStringLiteral("gate1Check")), (QStringList{"0", "0", "0"}));
        QVERIFY(form->edited);
        box->click();
        QCOMPARE(box->checkState(), Qt::Checked);
        QCOMPARE(stored(form, QStringLiteral("gate1Check")), (QStringList{"1", "1", "0"}));
    }

    void undoRestoresACommittedValue()
    {
        Form1 *form = openChain();
        auto *amplitudeText = widget<QLineEdit>(form, "amplitudeText");
        selectRows(form, {0, 2});
        amplitudeText->setFocus();
        amplitudeText->setText(QStringLiteral("6"));
        QVERIFY(!leave(form, amplitudeText));
        QCOMPARE(stored(form, QStringLiteral("amplitudeText")), (QStringList{"6", "1", "6"}));
        // Undo restores the values and the selection of the commit; the amplitudes 0 and 2 differ,
        // so the field shows empty.
        form->undoCommand();
        QCOMPARE(stored(form, QStringLiteral("amplitudeText")), (QStringList{"0", "1", "2"}));
        QCOMPARE(selectedRows(form), (QList<int>{0, 2}));
        QCOMPARE(amplitudeText->text(), QString());
        QVERIFY(!form->edited);
    }

    void numbersShowWithAPoint()
    {
        Form1 *form = openChain();
        auto *amplitudeText = widget<QLineEdit>(form, "amplitudeText");
        const int sel[] = {1};
        // 2.5 set directly in the document must show with a point under the German locale, and
        // leaving the untouched field must not reject it.
        doc_setamplitude(form->document().handle(), 2.5, sel, 1);
        selectRows(form, {1});
        QCOMPARE(amplitudeText->text(), QStringLiteral("2.5"));
        amplitudeText->setFocus();
        QVERIFY(!leave(form, amplitudeText));
        QVERIFY(form->message().isEmpty());
    }

    void shadowingTabCommits()
    {
        Form1 *form = openChain();
        auto *shadowFactor = widget<QLineEdit>(form, "shadowFactor");
        // The first child widget of page 7 is enabled with nothing selected, while the one of page
        // 0 is not.
        QWidget *shadowPage = widget<QTabWidget>(form, "tabControl")->widget(7);
        QVERIFY(shadowPage->findChild<QWidget *>()->isEnabled());
        QVERIFY(!widget<QTabWidget>(form, "tabControl")
                     ->widget(0)
                     ->findChild<QWidget *>()
                     ->isEnabled());

        // Nothing selected: the value cannot go anywhere and the window stays unedited.
        shadowFactor->setFocus();
        shadowFactor->setText(QStringLiteral("2"));
        QVERIFY(!leave(form, shadowFactor));
        // With no selection there is no child to take the value: a message, no edit, and the field
        // still lets the focus go.
        QCOMPARE(form->message(), QStringLiteral("No items selected"));
        QVERIFY(!form->edited);

        selectRows(form, {1});
        // out1Fixed and out2Follow store opposite values: clicking one stores 1 in it and 0 in the
        // other, for the selected child only.
        QCOMPARE(stored(form, QStringLiteral("out2Follow")), (QStringList{"1", "1", "1"}));
        widget<QRadioButton>(form, "out1Fixed")->click();
        QCOMPARE(stored(form, QStringLiteral("out1Fixed")), (QStringList{"0", "1", "0"}));
        QCOMPARE(stored(form, QStringLiteral("out2Follow")), (QStringList{"1", "0", "1"}));
        widget<QRadioButton>(form, "out2Follow")->click();
        QCOMPARE(stored(form, QStringLiteral("out1Fixed")), (QStringList{"0", "0", "0"}));
        QCOMPARE(stored(form, QStringLiteral("out2Follow")), (QStringList{"1", "1", "1"}));
        QVERIFY(form->edited);
    }

    // Each key typed into an editable combo box commits, and the next key still reaches it.
    void typingIntoAComboBox_data()
    {
        QTest::addColumn<QString>("combo");
        // Each editable combo box becomes one data row.
        for (const char *name :
             {"run_from_combo", "run_to_combo", "sortFrequenciesCombo", "wobbleAmplitudeCombo",
              "wobbleFrequencyCombo", "wobbleHarmonicCombo", "harmonicTypeCombo"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void typingIntoAComboBox()
    {
        QFETCH(QString, combo);
        Form1 *form = openChain();
        // Selected with real clicks, the second with Ctrl, so the keys that follow meet the state
        // a user would leave.
        clickRow(form, 0);
        clickRow(form, 2, Qt::ControlModifier);
        auto *box = qobject_cast<QComboBox *>(control(form, combo));
        QVERIFY(box);
        clickTabOf(form, box);
        clickInto(box);
        // Shift+Home selects the whole text, so the typed keys replace it.
        pressKey(Qt::Key_Home, Qt::ShiftModifier);
        typeKeys(QStringLiteral("07:30 am"));
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(box->currentText(), QStringLiteral("07:30 am"));
        // Child 1 is not selected and keeps whatever it held.
        const QStringList typed{"07:30 am", stored(form, combo)[1], "07:30 am"};
        QCOMPARE(stored(form, combo), typed);
        QCOMPARE(selectedRows(form), (QList<int>{0, 2}));

        // The arrow keys step through the items, one commit per step.
        pressKey(Qt::Key_Down);
        // The first Down picks some item; the test then checks only that the next Down moves one
        // item further and is stored for child 2.
        const int first = box->currentIndex();
        pressKey(Qt::Key_Down);
        QCOMPARE(box->currentIndex(), first + 1);
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(stored(form, combo)[2], box->itemText(first + 1));
    }

    // A commit that refills the list leaves the focus where the user put it.
    void focusStaysAfterACommit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focusAfter"); // empty: the field itself
        // Tab from the name field commits and moves to the repeat chain field, while Ctrl+S
        // commits and leaves the focus in the field.
        QTest::newRow("name, Tab")
            << "presetNameText" << int(Qt::Key_Tab) << 0 << "repeatChainText";
        QTest::newRow("name, save")
            << "presetNameText" << int(Qt::Key_S) << int(Qt::ControlModifier) << "";
        QTest::newRow("notes, save")
            << "notesText" << int(Qt::Key_S) << int(Qt::ControlModifier) << "";
    }

    void focusStaysAfterACommit()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focusAfter);
        Form1 *form = openChain();
        clickRow(form, 1);
        QWidget *edit = control(form, field);
        clickTabOf(form, edit);
        clickInto(edit);
        typeKeys(QStringLiteral("X"));
        pressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The value stored for child 1 must equal the text of the field after the key.
        QCOMPARE(stored(form, field)[1], form->fieldText(edit));
        // The list row shows the name field's text, so a commit that refills the list still names
        // child 1 correctly.
        QCOMPARE(presetsList(form)->item(1)->text(),
                 widget<QLineEdit>(form, "presetNameText")->text());
        QCOMPARE(selectedRows(form), QList<int>{1});
        QWidget *next = focusAfter.isEmpty() ? edit : control(form, focusAfter);
        QCOMPARE(QApplication::focusWidget(), next);
        // The next keys land there too.
        typeKeys(QStringLiteral("7"));
        // The typed 7 landed in the widget that now has the focus.
        QVERIFY(form->fieldText(next).endsWith(QLatin1Char('7')));
    }

    // However the user leaves a rejected field, the message says why the focus stays in it, and
    // the click or key that tried to leave changes nothing else.
    void refusalShowsItsMessage_data()
    {
        QTest::addColumn<QString>("way");
        // Seven ways of leaving the field, each one data row.
        for (const char *way : {"Tab", "Shift+Tab", "click on another field", "click on a box",
                                "click on the list", "click on another tab", "redo"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }

    void refusalShowsItsMessage()
    {
        QFETCH(QString, way);
        Form1 *form = openChain();
        auto *amplitudeText = widget<QLineEdit>(form, "amplitudeText");
        clickRow(form, 1);
        clickRow(form, 0); // something to undo and redo: a commit made for child 0
        clickTabOf(form, amplitudeText);
        clickInto(amplitudeText);
        pressKey(Qt::Key_Home, Qt::ShiftModifier);
        // Typing 5 for child 0 and then clicking row 1 commits it, which makes an undo step.
        typeKeys(QStringLiteral("5"));
        clickRow(form, 1);
        presetsList(form)->setFocus();
        // Undo sets child 0 back to 0 and leaves a redo step, which the redo case then tries to
        // use.
        form->undoCommand();
        QCOMPARE(stored(form, QStringLiteral("amplitudeText")), (QStringList{"0", "1", "2"}));
        clickRow(form, 1);
        const QStringList before = stored(form, QStringLiteral("amplitudeText"));

        clickInto(amplitudeText);
        pressKey(Qt::Key_Home, Qt::ShiftModifier);
        // 25 is refused, so every way of leaving tried below must bounce back to this field.
        typeKeys(QStringLiteral("25"));
        if (way == QStringLiteral("Tab"))
            pressKey(Qt::Key_Tab);
        else if (way == QStringLiteral("Shift+Tab"))
            pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        else if (way == QStringLiteral("click on another field"))
            click(widget<QLineEdit>(form, "amplitude2Text"));
        else if (way == QStringLiteral("click on a box"))
            click(widget<QCheckBox>(form, "modulateCheck"));
        else if (way == QStringLiteral("click on the list"))
            clickRow(form, 2);
        else if (way == QStringLiteral("click on another tab"))
            clickTabOf(form, widget<QLineEdit>(form, "rampText"));
        else
            pressKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // Lets the focus changes that follow the refusal settle before the checks.
        QCoreApplication::processEvents();

        QCOMPARE(form->message(), QStringLiteral("Invalid Amplitude: 25"));
        QCOMPARE(QApplication::focusWidget(), amplitudeText);
        QCOMPARE(amplitudeText->text(), QStringLiteral("25"));
        QCOMPARE(selectedRows(form), QList<int>{1});
        QCOMPARE(stored(form, QStringLiteral("amplitudeText")), before);
        // The click on the box did not reach modulateCheck: every child still stores 0.
        QCOMPARE(stored(form, QStringLiteral("modulateCheck")), (QStringList{"0", "0", "0"}));
        // The redo step is still there: redo did not run while the field held a refused value.
        QVERIFY(doc_canredo(form->document().handle()));
    }

    // The time of the selection and of the chain follow every change that alters them.
    void timesFollowTheirSettings_data()
    {
        // Before any change, child 1 takes one minute and the chain three, so the other two
        // children take two together; run for 1 makes child 1 01:00:00 and the chain 01:02:00,
        // repeat chain 2 doubles both times, and dwell multiplier 3 triples only child 1.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("time");  // of child 1, whose one pass takes a minute
        QTest::addColumn<QString>("chain"); // of all three children
        // One row a line, which the formatter would break at every string.
        // clang-format off
        QTest::newRow("run for") << "runForText" << "1" << "01:00:00" << "01:02:00";
        QTest::newRow("repeat chain") << "repeatChainText" << "2" << "00:02:00" << "00:06:00";
        QTest::newRow("dwell multiplier") << "dwellMultiplierText" << "3" << "00:03:00"
                                          << "00:05:00";
        // A repeat sequence of 0 reads as forever for both times.
        QTest::newRow("repeat sequence") << "repeatSequenceText" << "0" << "forever" << "forever";
        // clang-format on
    }

    void timesFollowTheirSettings()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, time);
        QFETCH(QString, chain);
        Form1 *form = openChain();
        clickRow(form, 1);
        QCOMPARE(widget<QLabel>(form, "timeText")->text(), QStringLiteral("00:01:00"));
        QWidget *edit = control(form, field);
        clickTabOf(form, edit);
        clickInto(edit);
        pressKey(Qt::Key_Home, Qt::ShiftModifier);
        typeKeys(typed);
        // Tab commits the typed value, and both time labels update with it.
        pressKey(Qt::Key_Tab);
        QCOMPARE(widget<QLabel>(form, "timeText")->text(), time);
        QCOMPARE(widget<QLabel>(form, "runTimeLabel")->text(),
                 QStringLiteral("Estimated time ") + chain);
    }

    void controlsAndItems()
    {
        Form1 form;
        // A form built without a file shows the items each combo box offers and its first choice.
        QCOMPARE(widget<QComboBox>(&form, "harmonicTypeCombo")->count(), 8);
        QCOMPARE(widget<QComboBox>(&form, "harmonicTypeCombo")->itemText(5), QStringLiteral("-"));
        QCOMPARE(widget<QComboBox>(&form, "wobbleHarmonicCombo")->count(), 31);
        QCOMPARE(widget<QComboBox>(&form, "wobbleHarmonicCombo")->itemText(27),
                 QStringLiteral("Fibonacci 14 Stage Wobble"));
        QCOMPARE(widget<QComboBox>(&form, "run_to_combo")->count(), 24);
        QCOMPARE(widget<QComboBox>(&form, "run_to_combo")->itemText(13),
                 QStringLiteral("01:00 pm"));
        QCOMPARE(widget<QComboBox>(&form, "wobbleFrequencyCombo")->currentText(),
                 QStringLiteral("Disabled"));
        QCOMPARE(widget<QComboBox>(&form, "wobbleHarmonicCombo")->currentText(),
                 QStringLiteral("None"));
        QVERIFY(widget<QComboBox>(&form, "run_from_combo")->currentText().isEmpty());
        // Every control of the tabs that takes input explains itself.
        for (QWidget *w : widget<QTabWidget>(&form, "tabControl")->findChildren<QWidget *>()) {
            const bool input = qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) ||
                               qobject_cast<QComboBox *>(w) || qobject_cast<QRadioButton *>(w) ||
                               qobject_cast<QPlainTextEdit *>(w);
            // Skips the line edit inside an editable combo box, which is a child widget of the
            // combo rather than a control of its own.
            if (input && !qobject_cast<QComboBox *>(w->parentWidget()))
                QVERIFY2(!w->toolTip().isEmpty(), qPrintable(w->objectName()));
        }
        const QStringList labels = [&] {
            QStringList texts;
            for (QLabel *l : widget<QTabWidget>(&form, "tabControl")->findChildren<QLabel *>())
                texts.append(l->text());
            return texts;
        }();
        // One label text that must appear among the labels of the tabs.
        QVERIFY(labels.contains(QStringLiteral("Output = (")));
    }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
