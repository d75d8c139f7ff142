// When each child plays: the run time and start beside each name, kept right through every kind of
// edit while reading only what an edit changed, and the timeline under the list with its clicks.
#include "fixtures.h"
#include "presetlist.h"
#include "timeline.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <functional>

using Edit = std::function<void(Form1 *)>;
Q_DECLARE_METATYPE(Edit)

namespace {

constexpr int endless = -1;

// One child per entry: one frequency of that many seconds, or one that repeats forever.
QList<QStringList> timedChildren(const QList<int> &seconds)
{
    QList<QStringList> children;
    for (qsizetype i = 0; i < seconds.size(); i++) {
        QStringList child{QStringLiteral("PresetName=T%1").arg(i)};
        if (seconds[i] == endless)
            child << QStringLiteral("Repeat_Sequence=0")
                  << QStringLiteral("Loaded_Frequencies=100");
        else
            child << QStringLiteral("Loaded_Frequencies=100=%1").arg(seconds[i]);
        children.append(child);
    }
    return children;
}

QStringList column(const Form1 *form, QString (PresetList::*text)(int) const)
{
    QStringList texts;
    for (int row = 0; row < presetsList(form)->count(); row++)
        texts.append((presetsList(form)->*text)(row));
    return texts;
}

// What the rows must show, worked out from the library's run time of each child afresh.
std::pair<QStringList, QStringList> expectedTimes(Form1 *form)
{
    Doc *doc = form->document().handle();
    QStringList runs, starts;
    qint64 start = 0;
    for (int row = 0; row < presetsList(form)->count(); row++) {
        const int run = doc_runtimeat(doc, row);
        runs.append(run < 0 ? QStringLiteral("forever") : durationText(run));
        starts.append(start < 0 ? QStringLiteral("never") : QLatin1Char('+') + durationText(start));
        start = start < 0 || run < 0 ? -1 : start + run;
    }
    return {runs, starts};
}

QPoint centreOf(Timeline *timeline, int row)
{
    const auto [left, right] = timeline->segment(row);
    return {static_cast<int>((left + right) / 2), 8};
}

} // namespace

class TimesTest : public WindowTestCase {
    Q_OBJECT

  private slots:
    void eachRowShowsItsRunTimeAndStart_data()
    {
        QTest::addColumn<QList<int>>("seconds");
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QStringList>("starts");
        QTest::newRow("hours and days")
            << QList<int>{60, 3600, 90000, 5}
            << QStringList{"00:01:00", "01:00:00", "1 day 01:00:00", "00:00:05"}
            << QStringList{"+00:00:00", "+00:01:00", "+01:01:00", "+1 day 02:01:00"};
        QTest::newRow("forever in the middle")
            << QList<int>{60, endless, 120, 30}
            << QStringList{"00:01:00", "forever", "00:02:00", "00:00:30"}
            << QStringList{"+00:00:00", "+00:01:00", "never", "never"};
    }

    // One pass: the chain's repeat count is not in the starts.
    void eachRowShowsItsRunTimeAndStart()
    {
        QFETCH(QList<int>, seconds);
        QFETCH(QStringList, runs);
        QFETCH(QStringList, starts);
        QList<QStringList> children = timedChildren(seconds);
        children[0] << QStringLiteral("Repeat_Chain=3");
        Form1 *form = windowOn(dir, children);
        QCOMPARE(column(form, &PresetList::runText), runs);
        QCOMPARE(column(form, &PresetList::startText), starts);
    }

    // Whatever changed the chain, each row shows what the library now says of its child.
    void timesFollowEveryEdit_data()
    {
        QTest::addColumn<Edit>("edit");
        const QString file =
            writeFile(dir, QStringLiteral("two.txt"), presetText(timedChildren({7, 11})));
        auto on = [](const QList<int> &rows, auto op) {
            return Edit([rows, op](Form1 *form) {
                selectRows(form, rows);
                op(form);
            });
        };
        QTest::newRow("delete") << on({1, 3}, [](Form1 *f) { f->deletePresetClicked(); });
        QTest::newRow("move up") << on({2, 4}, [](Form1 *f) { f->upPresetClicked(); });
        QTest::newRow("move down") << on({0}, [](Form1 *f) { f->downPresetClicked(); });
        QTest::newRow("drag") << on(
            {0, 3}, [](Form1 *f) { f->document().moveChildren(f->selection(), 5); });
        QTest::newRow("import") << on({1}, [file](Form1 *f) { f->filesDropped({file}); });
        QTest::newRow("paste") << on({0, 2}, [](Form1 *f) {
            f->copyCommand();
            widget<QCheckBox>(f, "beforeCB")->setChecked(true);
            f->pasteCommand();
        });
        QTest::newRow("run for") << on(
            {1, 3}, [](Form1 *f) { f->document().setRunFor(0.5, f->selection()); });
        QTest::newRow("repeat sequence forever")
            << on({2}, [](Form1 *f) { f->document().setSequence(0, f->selection()); });
        QTest::newRow("undo and redo") << on({4}, [](Form1 *f) {
            f->deletePresetClicked();
            presetsList(f)->setFocus();
            f->undoCommand();
            f->undoCommand();
            f->redoCommand();
        });
    }

    void timesFollowEveryEdit()
    {
        QFETCH(Edit, edit);
        Form1 *form = windowOn(dir, timedChildren({60, 120, 180, 240, 300, 360}));
        selectRows(form, {3});
        form->document().setRunFor(0.25, form->selection()); // a state to undo to
        column(form, &PresetList::startText);                // every time known before the edit
        edit(form);
        const auto [runs, starts] = expectedTimes(form);
        QCOMPARE(column(form, &PresetList::runText), runs);
        QCOMPARE(column(form, &PresetList::startText), starts);
    }

    // Changing one child of a long chain reads that child's run time again and no other.
    void anEditReadsOnlyWhatItChanged()
    {
        QList<int> seconds(2000, 60);
        Form1 *form = windowOn(dir, timedChildren(seconds));
        QVERIFY(QTest::qWaitForWindowExposed(form));
        ChainTimes &times = form->document().chainTimes();
        widget<Timeline>(form, "timeline")->grab();
        const int before = times.fetches();
        QCOMPARE(before, 2000);
        selectRows(form, {1500});
        form->document().setRunFor(1, form->selection());
        widget<Timeline>(form, "timeline")->grab();
        presetsList(form)->viewport()->grab();
        QCOMPARE(times.fetches(), before + 1);
        QCOMPARE(presetsList(form)->startText(1501), QStringLiteral("+1 day 02:00:00"));
    }

    void clickOnTheTimelineSelects()
    {
        Form1 *form = windowOn(dir, timedChildren({600, 60, 1200, endless, 300, 300}));
        QVERIFY(QTest::qWaitForWindowExposed(form));
        Timeline *timeline = widget<Timeline>(form, "timeline");
        // The finite children share their part of the width by run time.
        const auto [left0, right0] = timeline->segment(0);
        const auto [left2, right2] = timeline->segment(2);
        QVERIFY(qAbs((right2 - left2) - 2 * (right0 - left0)) < 1);

        QTest::mouseClick(timeline, Qt::LeftButton, Qt::NoModifier, centreOf(timeline, 2));
        QCOMPARE(selectedRows(form), QList<int>{2});
        QCOMPARE(presetsList(form)->currentRow(), 2);
        QCOMPARE(QApplication::focusWidget(), timeline);
        QTest::mouseClick(timeline, Qt::LeftButton, Qt::ControlModifier, centreOf(timeline, 4));
        QCOMPARE(selectedRows(form), (QList<int>{2, 4}));
        QTest::mouseClick(timeline, Qt::LeftButton, Qt::ControlModifier, centreOf(timeline, 2));
        QCOMPARE(selectedRows(form), QList<int>{4});
        // The child that runs forever and those after it have segments of their own at the end.
        for (int row : {3, 5}) {
            QTest::mouseClick(timeline, Qt::LeftButton, Qt::NoModifier, centreOf(timeline, row));
            QCOMPARE(selectedRows(form), QList<int>{row});
        }
        QVERIFY(timeline->segment(3).first >= timeline->segment(2).second);
        QCOMPARE(timeline->rowAt(timeline->width() - 2), 5);
    }

    // The timeline shows the selection in the highlight colour and the child without end in red.
    void timelineDrawsSelectionAndForever()
    {
        Form1 *form = windowOn(dir, timedChildren({600, 600, endless, 60}));
        auto *timeline = widget<Timeline>(form, "timeline");
        QVERIFY(QTest::qWaitForWindowExposed(form));
        selectRows(form, {1});
        const QImage image = timeline->grab().toImage();
        const QColor highlight = timeline->palette().color(QPalette::Highlight);
        auto colourAt = [&](int row, int dy) {
            const QPoint c = centreOf(timeline, row);
            return image.pixelColor(c.x(), c.y() + dy);
        };
        QCOMPARE(colourAt(1, 0), highlight);
        QVERIFY(colourAt(0, 0) != highlight);
        bool red = false;
        for (int dy = -4; dy <= 4; dy++)
            red = red || (colourAt(2, dy).red() > 180 && colourAt(2, dy).green() < 100);
        QVERIFY(red);
    }

    // A child too short for a column of its own, at either end of the pass, still shows selected:
    // the strip's frame must not cover its first or last column.
    void selectionAtEitherEndShows()
    {
        Form1 *form = windowOn(dir, timedChildren({1, 3600, 3600, 1}));
        auto *timeline = widget<Timeline>(form, "timeline");
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const QColor highlight = timeline->palette().color(QPalette::Highlight);
        for (int row : {0, 3}) {
            clickRow(form, row);
            const QImage image = timeline->grab().toImage();
            const int column = static_cast<int>(timeline->segment(row).first);
            QCOMPARE(image.pixelColor(column, 8), highlight);
        }
    }
};

QTEST_MAIN(TimesTest)
#include "times_test.moc"
