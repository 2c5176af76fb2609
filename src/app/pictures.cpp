#include "pictures.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>

namespace {

// Naming the format keeps Qt from loading every image plugin to find out.
QIcon pngIcon(const QString& resource)
{
    return QIcon(QPixmap(resource, "PNG"));
}

} // namespace

QIcon glyphIcon(const QString& resource, int imageCount)
{
    const QImage strip(resource, "BMP");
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
    return pngIcon(QStringLiteral(":/clock.png"));
}

QIcon programPicture()
{
    return pngIcon(QStringLiteral(":/nocturo.png"));
}
