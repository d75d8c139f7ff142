// Reordering children: the selection dragged within the list to a drop position, as one undoable
// step; drags that are not this list's own; Alt+Up and Alt+Down.
#include "fixtures.h"
#include "presetlist.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// Where a drop lands relative to a row: its upper half, its lower half, or the empty space under
// the last row.
enum class Spot { TopOf, BottomOf, BelowAll };

// A point of the list's viewport: in the upper or lower half of a row, or under the last row.
QPoint pointAt(const Form1 *form, Spot spot, int row)
{
    const QListWidget *list = presetsList(form);
    // For BelowAll the row argument is ignored and the last item's rectangle is measured instead.
    const QRect rect =
        list->visualItemRect(list->item(spot == Spot::BelowAll ? list->count() - 1 : row));
    switch (spot) {
    case Spot::TopOf:
        // Two pixels inside the edge keeps the point within the row, on the half that decides
        // between before and after.
        return {rect.center().x(), rect.top() + 2};
    case Spot::BottomOf:
        return {rect.center().x(), rect.bottom() - 2};
    default:
        // One row height below the last row's bottom edge, which is empty viewport space.
        return {rect.center().x(), rect.bottom() + rect.height()};
    }
}

// Drags `data` over the list's viewport and drops it at `point`, as the mouse does; answers
// whether the list took the drag.
bool dragAndDrop(Form1 *form, const QMimeData *data, QPoint point)
{
    QWidget *viewport = presetsList(form)->viewport();
    // Both move and copy are offered, as a drag from a list would offer them; the drop then uses
    // whichever action the list chose in its move handler.
    QDragEnterEvent enter(point, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // A refused move means the list would not take a drop at this point, so no drop is sent at
    // all.
    if (!move.isAccepted())
        return false;
    // The drop carries the action the move event settled on, as a real drag does.
    QDropEvent drop(QPointF(point), move.dropAction(), data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

bool dragSelection(Form1 *form, QPoint point)
{
    // The list builds the drag data for its current selection; the test owns that data, and
    // unique_ptr frees it after the drop.
    std::unique_ptr<QMimeData> data(presetsList(form)->selectionDragData());
    return dragAndDrop(form, data.get(), point);
}

} // namespace

// Registering Spot lets it be a column of QTest data.
Q_DECLARE_METATYPE(Spot)

class ReorderTest : public WindowTestCase {
    Q_OBJECT

  private slots:
    void dragMovesTheSelection_data()
    {
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<Spot>("spot");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("selected");
        // Rows 3 and 4 dropped on the top of row 0 go ahead of it and stay selected, now as rows 0
        // and 1.
        QTest::newRow("to the start")
            << QList<int>{3, 4} << Spot::TopOf << 0 << QStringList{"C3", "C4", "C0", "C1", "C2"}
            << QList<int>{0, 1};
        // C0 dropped in the lower half of row 2 (C2) lands after C2; the rows before it shift up,
        // so C0 ends at row 2.
        QTest::newRow("down, after a row")
            << QList<int>{0} << Spot::BottomOf << 2 << QStringList{"C1", "C2", "C0", "C3", "C4"}
            << QList<int>{2};
        // C0 and C4, which are not adjacent, are dropped after C1 and land together in their old
        // order, as rows 1 and 2.
        QTest::newRow("apart, into the middle")
            << QList<int>{0, 4} << Spot::BottomOf << 1 << QStringList{"C1", "C0", "C4", "C2", "C3"}
            << QList<int>{1, 2};
        // Dropped under the last row, the selection goes to the end in its old order.
        QTest::newRow("below the last row")
            << QList<int>{1, 3} << Spot::BelowAll << 0 << QStringList{"C0", "C2", "C4", "C1", "C3"}
            << QList<int>{3, 4};
        // Dropped on the top of its own row 2, the selection stays where it is.
        QTest::newRow("onto itself")
            << QList<int>{1, 2} << Spot::TopOf << 2 << QStringList{"C0", "C1", "C2", "C3", "C4"}
            << QList<int>{1, 2};
    }

    void dragMovesTheSelection()
    {
        QFETCH(QList<int>, selection);
        QFETCH(Spot, spot);
        QFETCH(int, row);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, selected);
        Form1 *form = windowOn(dir, numberedChildren(5));
        // The rows are measured for the drop points only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        selectRows(form, selection);
        QVERIFY(dragSelection(form, pointAt(form, spot, row)));
        QCOMPARE(listNames(form), names);
        QCOMPARE(selectedRows(form), selected);
        // Any order other than the original one counts as a move.
        const bool moved = names != QStringList{"C0", "C1", "C2", "C3", "C4"};
        // A drop where the children stand already changes nothing, and leaves nothing to undo.
        QCOMPARE(form->edited, moved);
        // The undo history is read from the document itself, apart from the window's edited flag.
        QCOMPARE(doc_canundo(form->document().handle()) != 0, moved);
        // The settings follow the children now selected.
        QCOMPARE(widget<QLineEdit>(form, "amplitudeText")->text(),
                 selected.size() == 1 ? names[selected[0]].mid(1) : QString());
    }

    void undoAndRedoOfADragRestoreEitherSelection()
    {
        Form1 *form = windowOn(dir, numberedChildren(4));
        QVERIFY(QTest::qWaitForWindowExposed(form));
        showActive(form);
        selectRows(form, {0, 1});
        // Rows 0 and 1 moved under the last row give C2, C3, C0, C1.
        QVERIFY(dragSelection(form, pointAt(form, Spot::BelowAll, 0)));
        QCOMPARE(listNames(form), (QStringList{"C2", "C3", "C0", "C1"}));
        // The shortcuts are sent to the list, so the list needs the focus.
        presetsList(form)->setFocus();
        QTest::keyClick(presetsList(form), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listNames(form), (QStringList{"C0", "C1", "C2", "C3"}));
        // Undo brings back the selection from before the drag, rows 0 and 1; redo brings back the
        // one after, rows 2 and 3.
        QCOMPARE(selectedRows(form), (QList<int>{0, 1}));
        // Undoing back to the state on disk clears the edited flag.
        QVERIFY(!form->edited);
        QTest::keyClick(presetsList(form), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(listNames(form), (QStringList{"C2", "C3", "C0", "C1"}));
        QCOMPARE(selectedRows(form), (QList<int>{2, 3}));
        QVERIFY(form->edited);
    }

    // Only the list's own children move; files still import; other drags are refused.
    void dragsFromElsewhere()
    {
        Form1 *form = windowOn(dir, numberedChildren(3));
        Form1 *other = windowOn(dir, numberedChildren(3), QStringLiteral("other.txt"));
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // Selecting a row in the other window lets that window's list build drag data for it.
        selectRows(other, {2});
        selectRows(form, {0});
        std::unique_ptr<QMimeData> foreign(presetsList(other)->selectionDragData());
        // Drag data from another window's list is refused, even at a valid drop point.
        QVERIFY(!dragAndDrop(form, foreign.get(), pointAt(form, Spot::TopOf, 0)));
        QMimeData text;
        text.setText(QStringLiteral("C2"));
        // Plain text is refused as well, and neither refusal changes the order or the edited flag.
        QVERIFY(!dragAndDrop(form, &text, pointAt(form, Spot::TopOf, 0)));
        QCOMPARE(listNames(form), (QStringList{"C0", "C1", "C2"}));
        QVERIFY(!form->edited);

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(writeFile(
            dir, QStringLiteral("x.txt"), presetText({{QStringLiteral("PresetName=X")}})))});
        // A dropped file is imported rather than refused: its one child X appears as row 1,
        // between C0 and C1.
        QVERIFY(dragAndDrop(form, &files, pointAt(form, Spot::TopOf, 0)));
        QCOMPARE(listNames(form), (QStringList{"C0", "X", "C1", "C2"}));
    }

    void altArrowsMoveTheSelection()
    {
        Form1 *form = windowOn(dir, numberedChildren(4));
        auto *amplitudeText = widget<QLineEdit>(form, "amplitudeText");
        auto *harmonicTypeCombo = widget<QComboBox>(form, "harmonicTypeCombo");
        showActive(form);
        presetsList(form)->setFocus();
        // With nothing selected, the move only reports a message.
        QTest::keyClick(presetsList(form), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(form->message(), QStringLiteral("No preset selected"));
        selectRows(form, {2});
        // Two moves up take C2 from row 2 to row 0, and the selection follows it.
        QTest::keyClick(presetsList(form), Qt::Key_Up, Qt::AltModifier);
        QTest::keyClick(presetsList(form), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(listNames(form), (QStringList{"C2", "C0", "C1", "C3"}));
        QCOMPARE(selectedRows(form), QList<int>{0});
        QTest::keyClick(presetsList(form), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(listNames(form), (QStringList{"C0", "C2", "C1", "C3"}));

        // A value typed for the selected child goes to it before the children move.
        amplitudeText->setFocus();
        amplitudeText->setText(QStringLiteral("9"));
        // Alt+Down from the field first commits 9 to C2, then at row 1, and then moves C2 down to
        // row 2, where the document reads 9.
        QTest::keyClick(amplitudeText, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(listNames(form), (QStringList{"C0", "C1", "C2", "C3"}));
        QCOMPARE(doc_amplitudeat(form->document().handle(), 2), 9.0);

        // A combo box keeps the key that opens its list.
        harmonicTypeCombo->setFocus();
        // In a combo box Alt+Down opens the popup instead of moving children, so the order is
        // unchanged.
        QTest::keyClick(harmonicTypeCombo, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(harmonicTypeCombo->view()->isVisible());
        harmonicTypeCombo->hidePopup();
        QCOMPARE(listNames(form), (QStringList{"C0", "C1", "C2", "C3"}));
    }
};

QTEST_MAIN(ReorderTest)
#include "reorder_test.moc"
