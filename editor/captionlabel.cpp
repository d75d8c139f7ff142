#include "captionlabel.h"

#include <QPainter>

CaptionLabel::CaptionLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

// The case drawn here: one line without mnemonic, frame, margin, indent or style sheet, at the
// default alignment. Anything else is QLabel's to draw.
bool CaptionLabel::plainLine() const
{
    const QString shown = text();
    return !shown.contains(QLatin1Char('\n')) && !shown.contains(QLatin1Char('&')) &&
           frameWidth() == 0 && margin() == 0 && indent() <= 0 && styleSheet().isEmpty() &&
           !wordWrap() && alignment() == (Qt::AlignLeft | Qt::AlignVCenter);
}

void CaptionLabel::paintEvent(QPaintEvent *event)
{
    if (!plainLine()) {
        QLabel::paintEvent(event);
        return;
    }
    if (laidText != text() || laidFont != font()) {
        laidText = text();
        laidFont = font();
        laid.setText(laidText);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), laidFont);
    }
    QPainter painter(this);
    const QRect rect = contentsRect();
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    painter.setPen(palette().color(group, foregroundRole()));
    // Where QPainter::drawText puts one line centred in the rectangle: the line's height is its
    // ascent and descent.
    const QFontMetricsF metrics(laidFont);
    const qreal top = rect.top() + (rect.height() - (metrics.ascent() + metrics.descent())) / 2;
    painter.drawStaticText(QPointF(rect.left(), top), laid);
}
