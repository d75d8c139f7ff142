// Edit > Find: the search field above the list selects the children whose names hold the text,
// steps through them with Enter and Shift+Enter, and closes with Escape.
#include "findbar.h"
#include "fixtures.h"
#include "presetlist.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

class FindTest : public WindowTestCase {
    Q_OBJECT

    // Children whose names differ in case; the two alphas share their amplitude.
    Form1 *chain()
    {
        Form1 *form = windowOn(dir, {{"PresetName=Alpha", "Out1_Amplitude=4"},
                                     {"PresetName=beta", "Out1_Amplitude=5"},
                                     {"PresetName=ALPHABET", "Out1_Amplitude=4"},
                                     {"PresetName=Gamma", "Out1_Amplitude=6"},
                                     {"PresetName=alphorn", "Out1_Amplitude=7"}});
        showActive(form);
        presetsList(form)->setFocus();
        return form;
    }

    static void type(Form1 *form, const QString &text)
    {
        QTest::keyClicks(widget<FindBar>(form, "findBar")->field, text);
    }

  private slots:
    void typingSelectsTheNamesThatHoldTheText()
    {
        Form1 *form = chain();
        auto *findBar = widget<FindBar>(form, "findBar");
        QVERIFY(!findBar->isVisible());
        QTest::keyClick(presetsList(form), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(findBar->isVisible());
        QCOMPARE(QApplication::focusWidget(), findBar->field);

        type(form, QStringLiteral("ALP"));
        QCOMPARE(selectedRows(form), (QList<int>{0, 2, 4}));
        QCOMPARE(findBar->countLabel->text(), QStringLiteral("1 of 3"));
        type(form, QStringLiteral("ha"));
        QCOMPARE(selectedRows(form), (QList<int>{0, 2}));
        // The found children are a selection like any other: the settings show what they share.
        QCOMPARE(widget<QLineEdit>(form, "amplitudeText")->text(), QStringLiteral("4"));
        QVERIFY(widget<QLabel>(form, "selectionLabel")
                    ->text()
                    .endsWith(QStringLiteral("2 child presets: Alpha, ALPHABET")));

        type(form, QStringLiteral("x"));
        QVERIFY(selectedRows(form).isEmpty());
        QCOMPARE(findBar->countLabel->text(), QStringLiteral("No match"));
        // Clearing the field finds nothing new: the selection stays.
        selectRows(form, {3});
        findBar->field->selectAll();
        QTest::keyClick(findBar->field, Qt::Key_Backspace);
        QCOMPARE(selectedRows(form), QList<int>{3});
    }

    void enterStepsThroughTheFoundChildren()
    {
        Form1 *form = chain();
        auto *findBar = widget<FindBar>(form, "findBar");
        form->findCommand();
        type(form, QStringLiteral("alph"));
        QCOMPARE(presetsList(form)->currentRow(), 0);
        const QList<std::pair<int, int>> steps = {{Qt::NoModifier, 2},
                                                  {Qt::NoModifier, 4},
                                                  {Qt::NoModifier, 0}, // round to the first
                                                  {Qt::ShiftModifier, 4},
                                                  {Qt::ShiftModifier, 2}};
        for (const auto &[modifier, row] : steps) {
            QTest::keyClick(findBar->field, Qt::Key_Return, Qt::KeyboardModifiers(modifier));
            QCOMPARE(presetsList(form)->currentRow(), row);
            QCOMPARE(selectedRows(form), (QList<int>{0, 2, 4}));
        }
        QCOMPARE(findBar->countLabel->text(), QStringLiteral("2 of 3"));
        // After a change of the chain the children are found where they are now.
        selectRows(form, {0});
        form->deletePresetClicked();
        QTest::keyClick(findBar->field, Qt::Key_Enter);
        QCOMPARE(presetsList(form)->currentItem()->text(), QStringLiteral("ALPHABET"));
        QCOMPARE(findBar->countLabel->text(), QStringLiteral("1 of 2"));
    }

    void escapeClosesTheFieldAndKeepsTheSelection()
    {
        Form1 *form = chain();
        auto *findBar = widget<FindBar>(form, "findBar");
        QTest::keyClick(presetsList(form), Qt::Key_F, Qt::ControlModifier);
        type(form, QStringLiteral("gamma"));
        QTest::keyClick(findBar->field, Qt::Key_Escape);
        QVERIFY(!findBar->isVisible());
        QCOMPARE(QApplication::focusWidget(), presetsList(form));
        QCOMPARE(selectedRows(form), QList<int>{3});
        // Opened again, the last text is there to be typed over.
        widget<QAction>(form, "findMenuItem")->trigger();
        QCOMPARE(findBar->field->selectedText(), QStringLiteral("gamma"));
    }
};

QTEST_MAIN(FindTest)
#include "find_test.moc"
