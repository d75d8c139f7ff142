// The search field above the list: typing selects the children whose names contain the text,
// whatever the case; Enter and Shift+Enter step through them, Escape closes the field.
#ifndef CATENIX_FINDBAR_H
#define CATENIX_FINDBAR_H

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

class FindBar : public QWidget {
    Q_OBJECT

  public:
    FindBar(QListWidget *list, QWidget *parent = nullptr);

    // Shows the field with the focus in it, its text selected for a new search.
    void open();
    // Hides the field and gives the focus back to the list.
    void close();
    // Makes the found child after (direction 1) or before (-1) the list's current one current,
    // and brings it into view.
    void step(int direction);

    QLineEdit *field = nullptr;
    QLabel *countLabel = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    std::vector<int> matches() const; // rows whose names hold the text
    void search();
    void showFound(const std::vector<int> &found, int k);

    QListWidget *list;
};

#endif
