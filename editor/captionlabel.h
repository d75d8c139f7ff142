// A label that shows one line of plain text, drawn from a layout kept until the text or the font
// changes. The settings' captions are repainted every time the settings are enabled or disabled
// (a selection emptied or filled), and QLabel lays its text out anew for every paint.
#ifndef CATENIX_CAPTIONLABEL_H
#define CATENIX_CAPTIONLABEL_H

#include <QLabel>
#include <QStaticText>

class CaptionLabel : public QLabel {
    Q_OBJECT

  public:
    explicit CaptionLabel(const QString &text, QWidget *parent = nullptr);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    bool plainLine() const;

    QStaticText laid;
    QString laidText;
    QFont laidFont;
};

#endif
