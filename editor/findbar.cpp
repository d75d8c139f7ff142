// The search field: matches by case-insensitive substring over the list's names, found again on
// every step so that edits of the chain meanwhile are seen.
#include "findbar.h"

#include "listselection.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

// Lays out the field and its match count in one row and starts hidden until open() shows it. Only
// user edits (textEdited) run a search, so text set from code selects nothing.
FindBar::FindBar(QListWidget *presetList, QWidget *parent) : QWidget(parent), list(presetList)
{
    setObjectName(QStringLiteral("findBar"));
    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("findText"));
    field->setPlaceholderText(QStringLiteral("Find children by name"));
    field->setToolTip(
        QStringLiteral("Selects the children whose names contain this text. Enter: next, "
                       "Shift+Enter: previous, Esc: close"));
    field->setClearButtonEnabled(true);
    field->installEventFilter(this);
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("findCountLabel"));
    countLabel->setForegroundRole(QPalette::PlaceholderText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(field, 1);
    row->addWidget(countLabel);
    connect(field, &QLineEdit::textEdited, this, &FindBar::search);
    hide();
}

void FindBar::open()
{
    show();
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void FindBar::close()
{
    hide();
    list->setFocus(Qt::OtherFocusReason);
}

// Rows come out in ascending order because the loop runs from row 0 upward; the binary searches in
// step() rely on that order.
std::vector<int> FindBar::matches() const
{
    std::vector<int> rows;
    const QString text = field->text();
    if (!text.isEmpty())
        for (int row = 0; row < list->count(); row++)
            if (list->item(row)->text().contains(text, Qt::CaseInsensitive))
                rows.push_back(row);
    return rows;
}

void FindBar::search()
{
    // No text finds nothing new: the selection stays as it was.
    if (field->text().isEmpty()) {
        countLabel->clear();
        return;
    }
    const std::vector<int> found = matches();
    // Each typed change replaces the list's selection with all matches and makes the first match
    // current.
    selectIndices(list, found.data(), static_cast<int>(found.size()));
    showFound(found, 0);
}

void FindBar::step(int direction)
{
    // Found again each time: the chain may have changed since the text was typed.
    const std::vector<int> found = matches();
    if (found.empty()) {
        showFound(found, -1);
        return;
    }
    const int row = list->currentRow();
    const auto n = static_cast<int>(found.size());
    // Example: found {2,5,9}. From current row 5, forward gives after=2 (row 9) and backward gives
    // (1-1+3)%3=0 (row 2). From row 9, forward gives 3%3=0 and wraps to row 2. From row 6, which
    // is not a match, backward gives (2-1+3)%3=1 (row 5).
    const auto after = std::upper_bound(found.begin(), found.end(), row) - found.begin();
    const auto from = std::lower_bound(found.begin(), found.end(), row) - found.begin();
    showFound(found,
              direction > 0 ? static_cast<int>(after) % n : (static_cast<int>(from) - 1 + n) % n);
}

// k must be a valid index into a non-empty found; step() passes -1 only when found is empty.
void FindBar::showFound(const std::vector<int> &found, int k)
{
    if (found.empty()) {
        countLabel->setText(QStringLiteral("No match"));
        return;
    }
    // The current child moves; the selection stays as it is.
    const QModelIndex index = list->model()->index(found[static_cast<std::size_t>(k)], 0);
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list->scrollTo(index);
    // The position is shown counting from 1, so k=0 reads "1 of n".
    countLabel->setText(QStringLiteral("%1 of %2").arg(k + 1).arg(found.size()));
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != field || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        step(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        // Returning false lets the line edit receive all other keys as typing.
        return false;
    }
}
