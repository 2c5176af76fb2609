#include "pictures.h"

#include <QBitmap>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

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

// One square picture in several sizes, each in a PNG resource of its own. A size is
// decoded the first time it is painted or asked for, then kept; the list of sizes is
// known without reading a file, so offering them all costs nothing at start.
class SizedPicturesEngine final : public QIconEngine {
public:
    // (edge length in pixels, resource), smallest first.
    using Sizes = std::vector<std::pair<int, QString>>;

    explicit SizedPicturesEngine(Sizes sizes) : sizes_(std::move(sizes)) {}

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        const int edge = std::min(bestEdgeFor(size), std::min(size.width(), size.height()));
        return {edge, edge};
    }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        QList<QSize> sizes;
        for (const auto& [edge, resource] : sizes_)
            sizes.append(QSize(edge, edge));
        return sizes;
    }

    // The drawing made for the size asked, or else the next larger one scaled down,
    // or the largest: never a small drawing blown up.
    QPixmap pixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        const int edge = bestEdgeFor(size);
        QPixmap picture = decoded(edge);
        const QSize fitting = actualSize(size, QIcon::Normal, QIcon::Off);
        if (!picture.isNull() && picture.size() != fitting)
            picture = picture.scaled(fitting, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return picture;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(
            rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    bool isNull() override { return sizes_.empty(); }
    [[nodiscard]] QIconEngine* clone() const override { return new SizedPicturesEngine(*this); }
    [[nodiscard]] QString key() const override { return QStringLiteral("SizedPicturesEngine"); }

private:
    [[nodiscard]] int bestEdgeFor(const QSize& size) const
    {
        const int wanted = std::min(size.width(), size.height());
        for (const auto& [edge, resource] : sizes_)
            if (edge >= wanted)
                return edge;
        return sizes_.empty() ? 0 : sizes_.back().first;
    }

    QPixmap decoded(int edge)
    {
        auto cached = decoded_.find(edge);
        if (cached != decoded_.end())
            return cached->second;
        QPixmap picture;
        for (const auto& [each, resource] : sizes_)
            if (each == edge)
                picture = QPixmap::fromImage(readImage(resource, "png"));
        decoded_.emplace(edge, picture);
        return picture;
    }

    Sizes sizes_;
    std::map<int, QPixmap> decoded_;
};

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
    return QIcon(new SizedPicturesEngine({{16, QStringLiteral(":/clock.png")},
                                          {22, QStringLiteral(":/clock-22.png")},
                                          {24, QStringLiteral(":/clock-24.png")},
                                          {32, QStringLiteral(":/clock-32.png")},
                                          {48, QStringLiteral(":/clock-48.png")}}));
}

QIcon programPicture()
{
    return pngIcon(QStringLiteral(":/nocturo.png"));
}
