// The logo drawn with QPainter (a tile, a sine trace and three chain links) and the window icon
// made from it.
#include "icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

QPixmap logoPixmap()
{
    constexpr int size = 128;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // A rounded tile in deep blue.
    QLinearGradient tile(0, 0, 0, size);
    tile.setColorAt(0, QColor(0x2b, 0x5f, 0xa8));
    tile.setColorAt(1, QColor(0x16, 0x33, 0x66));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(4, 4, size - 8, size - 8), 22, 22);

    // A sine trace across the tile: the signal that the presets drive.
    QPainterPath wave;
    for (int x = 14; x <= size - 14; x++) {
        const double y = 40 + 14 * std::sin((x - 14) * 2 * M_PI / 50.0);
        if (x == 14)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    p.setPen(QPen(QColor(0x9c, 0xe0, 0xff), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);

    // Three chain links below it: the chain of child presets.
    const QColor links[] = {QColor(0xff, 0xc8, 0x3d), QColor(0xff, 0xff, 0xff),
                            QColor(0xff, 0xc8, 0x3d)};
    for (int i = 0; i < 3; i++) {
        p.setPen(QPen(links[i], 8));
        p.drawRoundedRect(QRectF(14 + i * 32, 72, 36, 28), 13, 13);
    }
    return pixmap;
}

QIcon appIcon() { return QIcon(logoPixmap()); }
