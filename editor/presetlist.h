// The list of child presets: extended multi-selection, and files dropped on it are imported.
#ifndef CATENIX_PRESETLIST_H
#define CATENIX_PRESETLIST_H

#include <QListWidget>

class PresetList : public QListWidget {
    Q_OBJECT

public:
    explicit PresetList(QWidget *parent = nullptr);

signals:
    void filesDropped(const QStringList &files);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

#endif
