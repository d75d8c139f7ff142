// The list of child presets: extended multi-selection, each child's run time and start beside its
// name, selected children dragged to another place in the chain, and files dropped on it imported.
#ifndef CATENIX_PRESETLIST_H
#define CATENIX_PRESETLIST_H

#include <QListWidget>

class ChainTimes;

class PresetList : public QListWidget {
    Q_OBJECT

  public:
    explicit PresetList(QWidget *parent = nullptr);

    // The times shown beside the names; none shows the names alone. Not owned.
    void setTimes(ChainTimes *chainTimes);
    ChainTimes *times() const { return chainTimes; }
    // What a row shows beside the name: the run time ("forever" for a child without end) and the
    // start within one pass ("+01:39:00", or "never" after a child that runs forever).
    QString runText(int row) const;
    QString startText(int row) const;
    // The same texts for a run time or a start in seconds (ChainTimes::endless for none).
    static QString runTextOf(qint64 run);
    static QString startTextOf(qint64 start);

    // What dragging the selected children carries: it names this list, so that only this list
    // takes it as a move.
    QMimeData *selectionDragData() const;
    static constexpr const char *childrenMimeType = "application/x-catenix-children";
    // The position a drop at `point` (viewport coordinates) moves children to: the index of the
    // child they go before, count() for the end.
    int dropPosition(const QPoint &point) const;

  signals:
    void filesDropped(const QStringList &files);
    // The selected children were dragged to before child `pos` (count() for the end).
    void childrenDropped(int pos);

  protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    Qt::DropActions supportedDropActions() const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    bool carriesOwnChildren(const QMimeData *data) const;
    template <typename Event> void takeDrag(Event *event);

    ChainTimes *chainTimes = nullptr;
};

#endif
