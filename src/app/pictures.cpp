#include "pictures.h"

#include "picture_pixels.h"

#include <QBitmap>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// The pixels as they are in the program, not copied.
QImage imageOf(const PicturePixels& picture)
{
    return {reinterpret_cast<const uchar*>(picture.pixels), picture.width, picture.height,
            static_cast<qsizetype>(picture.width) * 4,
            picture.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32};
}

// One square picture in several sizes, each drawn on its own. A size is made into a
// pixmap the first time it is painted or asked for, then kept, so offering them all
// costs nothing at start.
class SizedPicturesEngine final : public QIconEngine {
public:
    // (edge length in pixels, picture), smallest first.
    using Sizes = std::vector<std::pair<int, const PicturePixels*>>;

    explicit SizedPicturesEngine(Sizes sizes) : sizes_(std::move(sizes)) {}

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        const int edge = std::min(bestEdgeFor(size), std::min(size.width(), size.height()));
        return {edge, edge};
    }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        QList<QSize> sizes;
        for (const auto& [edge, picture] : sizes_)
            sizes.append(QSize(edge, edge));
        return sizes;
    }

    // The drawing made for the size asked, or else the next larger one scaled down,
    // or the largest: never a small drawing blown up.
    QPixmap pixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        const int edge = bestEdgeFor(size);
        QPixmap picture = pixmapOf(edge);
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
        for (const auto& [edge, picture] : sizes_)
            if (edge >= wanted)
                return edge;
        return sizes_.empty() ? 0 : sizes_.back().first;
    }

    QPixmap pixmapOf(int edge)
    {
        auto cached = made_.find(edge);
        if (cached != made_.end())
            return cached->second;
        QPixmap picture;
        for (const auto& [each, pixels] : sizes_)
            if (each == edge)
                picture = QPixmap::fromImage(imageOf(*pixels));
        made_.emplace(edge, picture);
        return picture;
    }

    Sizes sizes_;
    std::map<int, QPixmap> made_;
};

} // namespace

QIcon glyphIcon(const PicturePixels& glyph, int imageCount)
{
    const QImage strip = imageOf(glyph);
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
    return QIcon(new SizedPicturesEngine({{16, &picture_pixels::clock16},
                                          {22, &picture_pixels::clock22},
                                          {24, &picture_pixels::clock24},
                                          {32, &picture_pixels::clock32},
                                          {48, &picture_pixels::clock48}}));
}

QIcon programPicture()
{
    return QIcon(QPixmap::fromImage(imageOf(picture_pixels::program)));
}
