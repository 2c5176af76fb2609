#include "pictures.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>

QIcon glyphIcon(const QString& resource, int imageCount)
{
    const QImage strip(resource);
    QIcon icon;
    if (strip.isNull() || imageCount < 1)
        return icon;
    QPixmap pixmap = QPixmap::fromImage(strip);
    const QColor transparent = strip.pixelColor(0, strip.height() - 1);
    pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    const int width = strip.width() / imageCount;
    icon.addPixmap(pixmap.copy(0, 0, width, strip.height()), QIcon::Normal);
    if (imageCount > 1)
        icon.addPixmap(pixmap.copy(width, 0, width, strip.height()), QIcon::Disabled);
    return icon;
}

QIcon clockPicture()
{
    return QIcon(QStringLiteral(":/clock.png"));
}

QIcon programPicture()
{
    return QIcon(QStringLiteral(":/nocturo.png"));
}
