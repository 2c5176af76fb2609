#include "pictures.h"

#include <QBitmap>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace {

// Only the reader of the named format: a reader left free to guess asks every image
// plugin (gif, ico, jpeg, which pulls in libjpeg) whether it can read the file first,
// even when told the format.
QImage readImage(const QString& resource, const char* format)
{
    QImageReader reader(resource, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QIcon pngIcon(const QString& resource)
{
    return QIcon(QPixmap::fromImage(readImage(resource, "png")));
}

} // namespace

QIcon glyphIcon(const QString& resource, int imageCount)
{
    const QImage strip = readImage(resource, "bmp");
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
