// The About box: the program's logo, name and version in a small modeless window.
#ifndef CATENIX_ABOUT_H
#define CATENIX_ABOUT_H

#include <QWidget>

class Form1;
class QLabel;

class About : public QWidget {
    Q_OBJECT

  public:
    explicit About(Form1 *owner);

    QLabel *label1 = nullptr;
    QLabel *pictureBox1 = nullptr;
    QLabel *versionLabel = nullptr;
    Form1 *form1 = nullptr;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

#endif
