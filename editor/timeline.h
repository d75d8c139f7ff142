// The strip under the list that draws one pass of the chain as a timeline: one segment a child, as
// wide as its run time, the selection highlighted and the rows the list shows marked under it. A
// child that runs forever, and the children after it that never start, are drawn apart at the end.
// A click selects the child under it (Ctrl+click adds or removes it).
#ifndef CATENIX_TIMELINE_H
#define CATENIX_TIMELINE_H

#include <QWidget>

#include <vector>

class PresetList;

class Timeline : public QWidget {
    Q_OBJECT

  public:
    explicit Timeline(PresetList *list, QWidget *parent = nullptr);

    // The child drawn at `x`, or -1 where there is none.
    int rowAt(int x);
    // The left and right edge of a child's segment.
    std::pair<double, double> segment(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

  private:
    // Where the parts of the pass go across the width: the children that end, the one that runs
    // forever, and the ones after it.
    struct Layout {
        int finite = 0;       // children before the first that runs forever
        qint64 total = 0;     // their seconds
        double finiteEnd = 0; // right edge of their part
        double foreverEnd = 0;
        int rows = 0;
    };
    Layout layout();
    QRectF bar() const;
    std::pair<double, double> segment(const Layout &l, int row);
    int rowAt(const Layout &l, double at); // `at` from the bar's left edge, inside the bar

    PresetList *list;
};

#endif
