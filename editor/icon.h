// The program's logo, drawn in code so that no binary asset is needed.
#ifndef CATENIX_ICON_H
#define CATENIX_ICON_H

#include <QIcon>
#include <QPixmap>

QPixmap logoPixmap(); // 128 x 128
QIcon appIcon();

#endif
