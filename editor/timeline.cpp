// Painting of the timeline from the chain's cached times and the list's selection runs, its tool
// tips, and the clicks that select the child under the mouse.
#include "timeline.h"

#include "chaintimes.h"
#include "listselection.h"
#include "presetlist.h"

#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int barHeight = 22;
constexpr int margin = 1;
// Shares of the width for a child that runs forever and for the children after it.
constexpr double foreverShare = 0.2;
constexpr double neverShare = 0.2;

QFont smallFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// The list's selection as ascending, separate runs of rows: as few as the user made, however
// many children they hold.
using Runs = std::vector<std::pair<int, int>>;

Runs selectedRuns(const QListWidget *list)
{
    Runs ranges;
    for (const QItemSelectionRange &range : list->selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    // Ranges of a selection may overlap: merged, they are apart and in order.
    Runs runs;
    for (const auto &[top, bottom] : ranges) {
        if (!runs.empty() && top <= runs.back().second + 1)
            runs.back().second = std::max(runs.back().second, bottom);
        else
            runs.emplace_back(top, bottom);
    }
    return runs;
}

// Any of rows `first` to `last` selected.
bool anySelected(const Runs &runs, int first, int last)
{
    // The first run that ends at or after `first`.
    const auto endsBefore = [](const std::pair<int, int> &run, int row) {
        return run.second < row;
    };
    const auto it = std::lower_bound(runs.begin(), runs.end(), first, endsBefore);
    return it != runs.end() && it->first <= last;
}

} // namespace

Timeline::Timeline(PresetList *presetList, QWidget *parent) : QWidget(parent), list(presetList)
{
    setObjectName(QStringLiteral("timeline"));
    // Taking the focus on a click lets a settings field commit for the children it was typed for
    // before the click selects others.
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(false);
    connect(list, &QListWidget::itemSelectionChanged, this, qOverload<>(&QWidget::update));
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<>(&QWidget::update));
}

QSize Timeline::sizeHint() const
{
    return {200, barHeight + 2 * margin + QFontMetrics(smallFont(this)).height() + 2};
}

QSize Timeline::minimumSizeHint() const { return {60, sizeHint().height()}; }

QRectF Timeline::bar() const
{
    return QRectF(margin, margin, std::max(width() - 2 * margin, 1), barHeight);
}

Timeline::Layout Timeline::layout()
{
    Layout l;
    ChainTimes *times = list->times();
    l.rows = times ? std::min(times->rows(), list->count()) : 0;
    if (l.rows == 0)
        return l;
    l.finite = std::min(times->firstForever(), l.rows);
    l.total = times->start(l.finite);
    const double w = bar().width();
    const bool endless = l.finite < l.rows;
    const bool after = l.finite + 1 < l.rows;
    l.finiteEnd = !endless        ? w
                  : l.finite == 0 ? 0
                                  : w * (1 - foreverShare - (after ? neverShare : 0));
    l.foreverEnd = after ? w * (1 - neverShare) : w;
    return l;
}

std::pair<double, double> Timeline::segment(int row) { return segment(layout(), row); }

std::pair<double, double> Timeline::segment(const Layout &l, int row)
{
    const double left = bar().left();
    if (row < 0 || row >= l.rows)
        return {left, left};
    if (row < l.finite) {
        if (l.total == 0) // every child ends at once: equal shares
            return {left + l.finiteEnd * row / l.finite, left + l.finiteEnd * (row + 1) / l.finite};
        ChainTimes *times = list->times();
        const double scale = l.finiteEnd / static_cast<double>(l.total);
        return {left + scale * static_cast<double>(times->start(row)),
                left + scale * static_cast<double>(times->start(row + 1))};
    }
    if (row == l.finite)
        return {left + l.finiteEnd, left + l.foreverEnd};
    const double share = (bar().width() - l.foreverEnd) / (l.rows - l.finite - 1);
    const int i = row - l.finite - 1;
    return {left + l.foreverEnd + share * i, left + l.foreverEnd + share * (i + 1)};
}

int Timeline::rowAt(int x)
{
    const Layout l = layout();
    const double at = x - bar().left();
    return at < 0 || at >= bar().width() ? -1 : rowAt(l, at);
}

int Timeline::rowAt(const Layout &l, double at)
{
    if (l.rows == 0)
        return -1;
    if (at < l.finiteEnd) {
        if (l.total == 0)
            return std::min(static_cast<int>(at / l.finiteEnd * l.finite), l.finite - 1);
        const auto seconds = static_cast<qint64>(at / l.finiteEnd * static_cast<double>(l.total));
        return list->times()->rowAt(seconds);
    }
    // Past the end of the finite part and of the one that runs forever, when no child follows.
    if (at < l.foreverEnd || l.finite + 1 >= l.rows)
        return std::min(l.finite, l.rows - 1);
    const double share = (bar().width() - l.foreverEnd) / (l.rows - l.finite - 1);
    return std::min(l.finite + 1 + static_cast<int>((at - l.foreverEnd) / share), l.rows - 1);
}

void Timeline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF area = bar();
    const QPalette pal = palette();
    painter.fillRect(area, pal.color(QPalette::Base));
    const Layout l = layout();
    // The frame goes round the bar, in the margin, so that it never hides the first or the last
    // column: a selected child too short for a column of its own may be drawn there alone.
    const QRectF frame = area.adjusted(-margin, -margin, 0, 0);
    if (l.rows == 0) {
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawRect(frame);
        return;
    }
    const Runs sel = selectedRuns(list);
    const QColor plain = pal.color(QPalette::Button);
    const QColor shades[] = {plain, plain.darker(115)};
    const QColor dense = plain.darker(130);
    const QColor highlight = pal.color(QPalette::Highlight);
    const QBrush foreverBrush(QColor(220, 40, 40), Qt::BDiagPattern);
    const QBrush neverBrush(pal.color(QPalette::PlaceholderText), Qt::Dense6Pattern);
    const QFontMetrics metrics(font());

    // Column by column across the width: columns that one child fills make its segment, columns
    // that several children share are drawn as one stretch, highlighted where any of them is
    // selected. The work follows the width, not the number of children.
    const int columns = static_cast<int>(area.width());
    auto rowsIn = [&](int column) {
        return std::pair{rowAt(l, column), rowAt(l, std::nextafter(column + 1.0, 0.0))};
    };
    for (int column = 0; column < columns;) {
        const auto [first, firstLast] = rowsIn(column);
        int last = firstLast;
        int end = column + 1;
        const bool selected = anySelected(sel, first, last);
        if (first == last) {
            while (end < columns && rowsIn(end) == std::pair{first, first})
                end++;
        } else {
            for (auto next = rowsIn(end); end < columns && next.first != next.second &&
                                          anySelected(sel, next.first, next.second) == selected;
                 next = rowsIn(end)) {
                last = next.second;
                end++;
            }
        }
        const QRectF rect(area.left() + column, area.top(), end - column, area.height());
        painter.fillRect(rect, selected ? highlight : first == last ? shades[first % 2] : dense);
        if (first >= l.finite)
            painter.fillRect(rect, first == l.finite && first == last ? foreverBrush : neverBrush);
        if (first == last) {
            painter.setPen(pal.color(QPalette::Mid));
            painter.drawLine(rect.topLeft(), rect.bottomLeft());
            QString label = list->item(first)->text();
            if (first == l.finite)
                label = QStringLiteral("forever: ") + label;
            const QRectF textRect = rect.adjusted(3, 0, -2, 0);
            if (textRect.width() > metrics.horizontalAdvance(QStringLiteral("W…"))) {
                painter.setPen(
                    pal.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
                const int room = static_cast<int>(textRect.width());
                painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                                 metrics.elidedText(label, Qt::ElideRight, room));
            }
        }
        column = end;
    }
    painter.setPen(pal.color(QPalette::Mid));
    painter.drawRect(frame);

    // The children the list shows, marked under the bar when it cannot show them all.
    const QModelIndex top = list->indexAt(QPoint(0, 0));
    const QModelIndex bottom = list->indexAt(QPoint(0, list->viewport()->height() - 1));
    if (top.isValid() && (top.row() > 0 || (bottom.isValid() && bottom.row() < l.rows - 1))) {
        const int lastShown = bottom.isValid() ? bottom.row() : l.rows - 1;
        const double from = segment(l, top.row()).first;
        const double to = std::max(segment(l, lastShown).second, from + 3);
        painter.fillRect(QRectF(from, area.bottom() - 1, to - from, 2), pal.color(QPalette::Dark));
    }

    // The time scale of one pass: its start, and its end or the start of the child that runs
    // forever with the number of children that never start after it.
    painter.setFont(smallFont(this));
    const QFontMetrics small(painter.font());
    painter.setPen(pal.color(QPalette::PlaceholderText));
    const QRectF axis(area.left(), area.bottom() + 1, area.width(), height() - area.bottom() - 1);
    const QString origin = durationText(0);
    painter.drawText(axis, Qt::AlignLeft | Qt::AlignTop, origin);
    QString last;
    if (l.finite + 1 < l.rows)
        last = QStringLiteral("%1 never start").arg(l.rows - l.finite - 1);
    else if (l.finite == l.rows - 1)
        last = QStringLiteral("forever");
    if (!last.isEmpty())
        painter.drawText(axis, Qt::AlignRight | Qt::AlignTop, last);
    const QString end = durationText(l.total);
    const double endRight = l.finite == l.rows ? axis.right() : axis.left() + l.finiteEnd;
    const double endLeft = endRight - small.horizontalAdvance(end);
    // Where the texts have no room side by side, the end gives way.
    const double lastLeft = axis.right() - (last.isEmpty() ? -4 : small.horizontalAdvance(last));
    if (l.finite > 0 && endLeft > axis.left() + small.horizontalAdvance(origin) + 4 &&
        endRight + 4 <= lastLeft)
        painter.drawText(QRectF(endLeft, axis.top(), endRight - endLeft, axis.height()),
                         Qt::AlignRight | Qt::AlignTop, end);
}

void Timeline::mousePressEvent(QMouseEvent *event)
{
    const int row = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint().x()) : -1;
    if (row < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QModelIndex index = list->model()->index(row, 0);
    if (event->modifiers() & Qt::ControlModifier) {
        list->selectionModel()->select(index, QItemSelectionModel::Toggle);
    } else {
        selectIndices(list, &row, 1);
    }
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list->scrollTo(index);
}

bool Timeline::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const int row = rowAt(help->pos().x());
    ChainTimes *times = list->times();
    if (row < 0 || !times) {
        QToolTip::hideText();
        return true;
    }
    QString text = list->item(row)->text() + QLatin1Char('\n');
    const qint64 start = times->start(row);
    const qint64 run = times->runtime(row);
    if (start == ChainTimes::endless)
        text += QStringLiteral("never starts: a child before it runs forever");
    else
        text += QStringLiteral("runs %1 from +%2")
                    .arg(run == ChainTimes::endless ? QStringLiteral("forever") : durationText(run),
                         durationText(start));
    QToolTip::showText(help->globalPos(), text, this);
    return true;
}
