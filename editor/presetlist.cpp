// The list of children: a delegate that draws run times and starts beside the names, internal
// drags that move the selected children, and dropped files handed on for import.
#include "presetlist.h"

#include "chaintimes.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QtMath>
#include <QStyledItemDelegate>
#include <QUrl>

namespace {

QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

template <typename Event> bool acceptFiles(Event *event)
{
    if (localFiles(event->mimeData()).isEmpty())
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

// Draws each child's run time and start at the right of its row, the name elided before them.
// Only rows in view are drawn, so only their times are ever asked for.
class ChildTimesDelegate : public QStyledItemDelegate {
  public:
    explicit ChildTimesDelegate(PresetList *list) : QStyledItemDelegate(list), list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        ChainTimes *times = list->times();
        if (!times || index.row() >= times->rows()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const int row = index.row();
        const bool endless = times->runtime(row) == ChainTimes::endless;
        useFont(opt.font);
        // Times are kept by their seconds, so that a repaint formats none of them.
        const QStaticText &runText = kept(runs, times->runtime(row), PresetList::runTextOf);
        const QStaticText &startText = kept(starts, times->start(row), PresetList::startTextOf);
        const int startWidth = std::max(startMinWidth, qCeil(startText.size().width()));
        const int runWidth = std::max(runMinWidth, qCeil(runText.size().width()));
        const QRect text = opt.rect.adjusted(4, 0, -4, 0);
        const int nameWidth = text.width() - startWidth - runWidth - 2 * gap;
        // The style draws the row without its text; the name is drawn from the kept layouts too.
        const QStaticText &name = laidOut(elided(opt.text, std::max(nameWidth, 0)));
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : opt.state & QStyle::State_Active   ? QPalette::Normal
                                                                              : QPalette::Inactive;
        const QColor dim = selected ? opt.palette.color(group, QPalette::HighlightedText)
                                    : opt.palette.color(group, QPalette::PlaceholderText);
        painter->save();
        painter->setFont(opt.font);
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawStaticText(QPointF(opt.rect.left() + margin, centred(opt.rect, name)), name);
        const QRect startRect(text.right() - startWidth + 1, text.top(), startWidth, text.height());
        const QRect runRect(startRect.left() - gap - runWidth, text.top(), runWidth, text.height());
        painter->setPen(endless && !selected ? QColor(Qt::red) : dim);
        drawRight(painter, runRect, runText);
        painter->setPen(dim);
        drawRight(painter, startRect, startText);
        painter->restore();
    }

  private:
    // Names and times are drawn again on every repaint of their rows (a select-all repaints every
    // visible row): they are laid out once per font and kept, a bounded number of them.
    void useFont(const QFont &font) const
    {
        if (font == cachedFont && gap >= 0)
            return;
        cachedFont = font;
        laid.clear();
        names.clear();
        runs.clear();
        starts.clear();
        const QFontMetrics metrics(font);
        gap = metrics.horizontalAdvance(QStringLiteral("  "));
        startMinWidth = metrics.horizontalAdvance(QStringLiteral("+00:00:00"));
        runMinWidth = metrics.horizontalAdvance(QStringLiteral("00:00:00"));
    }

    template <class Key, class Text>
    const QStaticText &kept(QHash<Key, QStaticText> &cache, const Key &key, Text text) const
    {
        auto it = cache.find(key);
        if (it != cache.end())
            return *it;
        if (cache.size() >= 4096)
            cache.clear();
        QStaticText staticText(text(key));
        staticText.setTextFormat(Qt::PlainText);
        staticText.prepare(QTransform(), cachedFont);
        return *cache.insert(key, staticText);
    }

    const QStaticText &laidOut(const QString &text) const
    {
        return kept(laid, text, [](const QString &same) { return same; });
    }

    // The name as it fits before the times; kept like the times, for as long as the width holds.
    QString elided(const QString &name, int width) const
    {
        auto it = names.find(name);
        if (it != names.end() && it->first == width)
            return it->second;
        if (names.size() >= 4096)
            names.clear();
        const QString text = QFontMetrics(cachedFont).elidedText(name, Qt::ElideRight, width);
        names.insert(name, {width, text});
        return text;
    }

    static qreal centred(const QRect &rect, const QStaticText &text)
    {
        return rect.top() + (rect.height() - text.size().height()) / 2;
    }

    static void drawRight(QPainter *painter, const QRect &rect, const QStaticText &text)
    {
        painter->drawStaticText(
            QPointF(rect.right() + 1 - text.size().width(), centred(rect, text)), text);
    }

    PresetList *list;
    mutable QFont cachedFont;
    mutable QHash<QString, QStaticText> laid;
    mutable QHash<qint64, QStaticText> runs, starts;
    mutable QHash<QString, std::pair<int, QString>> names;
    mutable int gap = -1;
    mutable int startMinWidth = 0;
    mutable int runMinWidth = 0;
};

} // namespace

PresetList::PresetList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    // Every row is as high as the first: a long chain is laid out without measuring each name.
    setUniformItemSizes(true);
    setItemDelegate(new ChildTimesDelegate(this));
}

void PresetList::setTimes(ChainTimes *times)
{
    chainTimes = times;
    viewport()->update();
}

QString PresetList::runText(int row) const { return runTextOf(chainTimes->runtime(row)); }

QString PresetList::startText(int row) const { return startTextOf(chainTimes->start(row)); }

QString PresetList::runTextOf(qint64 run)
{
    return run == ChainTimes::endless ? QStringLiteral("forever") : durationText(run);
}

QString PresetList::startTextOf(qint64 start)
{
    return start == ChainTimes::endless ? QStringLiteral("never")
                                        : QLatin1Char('+') + durationText(start);
}

QStringList PresetList::mimeTypes() const
{
    return {QLatin1String(childrenMimeType), QStringLiteral("text/uri-list")};
}

QMimeData *PresetList::mimeData(const QList<QListWidgetItem *> &) const
{
    auto *data = new QMimeData();
    // The list's address names the list only: it is compared, never followed.
    data->setData(QLatin1String(childrenMimeType),
                  QByteArray::number(reinterpret_cast<quintptr>(this)));
    return data;
}

QMimeData *PresetList::selectionDragData() const { return mimeData(selectedItems()); }

bool PresetList::carriesOwnChildren(const QMimeData *data) const
{
    return data && data->data(QLatin1String(childrenMimeType)) ==
                       QByteArray::number(reinterpret_cast<quintptr>(this));
}

Qt::DropActions PresetList::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

void PresetList::startDrag(Qt::DropActions)
{
    if (!selectionModel()->hasSelection())
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(selectionDragData());
    // The row under the pointer goes with it, as the list shows it.
    drag->setPixmap(viewport()->grab(visualRect(currentIndex())));
    // The drop moves the children through the document; nothing is removed here afterwards.
    drag->exec(Qt::MoveAction);
}

int PresetList::dropPosition(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return count();
    return point.y() < visualRect(index).center().y() ? index.row() : index.row() + 1;
}

// The list's own children are taken as a move, files as a copy, anything else not at all.
template <typename Event> void PresetList::takeDrag(Event *event)
{
    if (carriesOwnChildren(event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (!acceptFiles(event)) {
        event->ignore();
    }
}

void PresetList::dragEnterEvent(QDragEnterEvent *event)
{
    if (carriesOwnChildren(event->mimeData()))
        QListWidget::dragEnterEvent(event);
    takeDrag(event);
}

void PresetList::dragMoveEvent(QDragMoveEvent *event)
{
    // The view draws where the children would go and scrolls near its edges.
    if (carriesOwnChildren(event->mimeData()))
        QListWidget::dragMoveEvent(event);
    takeDrag(event);
}

void PresetList::dropEvent(QDropEvent *event)
{
    if (carriesOwnChildren(event->mimeData())) {
        stopAutoScroll();
        setState(NoState);
        viewport()->update();
        event->setDropAction(Qt::MoveAction);
        event->accept();
        emit childrenDropped(dropPosition(event->position().toPoint()));
        return;
    }
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(files);
}
