/*
 * Draws a demo picture in layers, a gradient with pale circles, then a figure, then the texts, and
 * encodes it as JPEG bytes. Shape, colours and positions come from a number sequence seeded by
 * type, image id and page, so nothing has to be stored to draw a picture again. imageSize() and
 * renderJpeg() each start that sequence afresh and must agree on its first number, which is
 * reserved for the page's shape. After that the layers share one generator, so adding, removing or
 * reordering a draw changes everything drawn later.
 */
#include "image_renderer.h"

#include "demo_vocabulary.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ImageRenderer {
namespace {

constexpr int kThumbnailDivisor = 5;
constexpr int kJpegQuality = 85;

// The size class is left out of the seed, so a page and its thumbnail start from the same sequence
// and choose the same shape and hue.
DemoRandom randomFor(const Picture &picture)
{
    return DemoRandom(static_cast<std::uint64_t>(picture.type) * 0x100000001B3ull
                      ^ static_cast<std::uint64_t>(picture.imageId) * 0x9E3779B1ull
                      ^ static_cast<std::uint64_t>(picture.page) * 0x85EBCA77ull);
}

QSize fullSize(const Picture &picture)
{
    // Page 0 gets its fixed size before any number is drawn.
    if (picture.page == 0)
        return {1000, 1500};
    DemoRandom random = randomFor(picture);
    // Remainders 0 to 3 and the default give 1000 x 1500, so half of the eight values are plain
    // portrait pages; 4 and 5 give 1050 x 1400, and 6 and 7 one shape each.
    switch (random.next() % 8) {
    case 4:
    case 5:
        return {1050, 1400};
    case 6:
        return {1400, 1050};
    case 7:
        return {1200, 1200};
    default:
        return {1000, 1500};
    }
}

QFont fontOfPixels(int pixels, bool bold)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    // The style hint lets Qt pick another sans-serif font where this family is not installed.
    font.setStyleHint(QFont::SansSerif);
    // Qt needs a pixel size above zero; the floor of 6 keeps that true for very small pictures.
    font.setPixelSize(std::max(6, pixels));
    font.setBold(bold);
    return font;
}

void drawBackground(QPainter &painter, const QSize &size, DemoRandom &random)
{
    const int hue = static_cast<int>(random.next() % 360);
    QLinearGradient gradient(0, 0, size.width() * 0.3, size.height());
    gradient.setColorAt(0, QColor::fromHsv(hue, 150 + random.between(0, 60), 235));
    // The remainder keeps the hue within the 0 to 359 that fromHsv() accepts: 350 becomes 30.
    gradient.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 110 + random.between(0, 40)));
    painter.fillRect(QRect(QPoint(0, 0), size), gradient);

    // This pen setting outlasts the function: drawFigure() sets only a brush and relies on it to
    // draw without outlines.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        const double radius = size.width() * (0.08 + random.between(0, 20) / 100.0);
        const QPointF centre(random.between(0, size.width()), random.between(0, size.height()));
        painter.setBrush(QColor(255, 255, 255, 30 + random.between(0, 40)));
        painter.drawEllipse(centre, radius, radius);
    }
}

// A simple standing figure, so that the pictures read as portraits.
void drawFigure(QPainter &painter, const QSize &size, DemoRandom &random)
{
    const double w = size.width();
    const double h = size.height();
    // Measures the figure by the tighter side so that it keeps its proportions: 1000 x 1500 gives
    // 1000, while 1400 x 1050 gives 700 instead of a figure twice as wide.
    const double unit = std::min(w, h / 1.5);
    const double x = w * (0.35 + random.between(0, 30) / 100.0);
    const double top = h * 0.28;
    painter.setBrush(QColor(30, 20, 40, 150));
    painter.drawEllipse(QPointF(x, top), unit * 0.09, unit * 0.11);
    // The outline runs down the left side, across at 90% of the height and back up as a mirror
    // image. It starts 0.12 units below the head's centre, just clear of the head's 0.11 radius,
    // so the two translucent shapes do not overlap and darken.
    QPainterPath body;
    body.moveTo(x - unit * 0.07, top + unit * 0.12);
    body.cubicTo(x - unit * 0.25, top + unit * 0.2, x - unit * 0.2, top + unit * 0.7,
                 x - unit * 0.16, h * 0.9);
    body.lineTo(x + unit * 0.16, h * 0.9);
    body.cubicTo(x + unit * 0.2, top + unit * 0.7, x + unit * 0.25, top + unit * 0.2,
                 x + unit * 0.07, top + unit * 0.12);
    body.closeSubpath();
    painter.drawPath(body);
}

void drawTexts(QPainter &painter, const QSize &size, const Picture &picture)
{
    const int w = size.width();
    const int h = size.height();
    const int margin = w / 20;

    // The title on a dark band at the top.
    const int titlePixels = picture.sizeClass == SizeClass::Thumbnail ? w / 12 : w / 18;
    const QFont titleFont = fontOfPixels(titlePixels, true);
    painter.setFont(titleFont);
    const QRect titleArea(margin, margin, w - 2 * margin, h / 3);
    // Measures the wrapped title before anything is painted, because the band must lie under the
    // text and its height depends on the number of lines. The title font has to be set on the
    // painter by now.
    const QRect titleBounds = painter.boundingRect(titleArea, Qt::TextWordWrap | Qt::AlignLeft,
                                                   picture.title);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawRect(0, 0, w, titleBounds.bottom() + margin);
    painter.setPen(Qt::white);
    painter.drawText(titleArea, Qt::TextWordWrap | Qt::AlignLeft, picture.title);

    // The page number, large, near the bottom.
    const QString pageText = picture.page == 0
        ? QStringLiteral("封面")
        : QStringLiteral("%1 / %2").arg(picture.page).arg(picture.pageCount);
    painter.setFont(fontOfPixels(w / 7, true));
    const QRect pageArea(0, h - h / 4, w, h / 4 - margin);
    painter.setPen(QColor(0, 0, 0, 120));
    // The dark copy goes first and the white one over it, as a shadow. The added 1 keeps the
    // offset visible at small sizes: 7 pixels at a width of 1000, 2 at 200.
    painter.drawText(pageArea.translated(w / 150 + 1, w / 150 + 1), Qt::AlignCenter, pageText);
    painter.setPen(Qt::white);
    painter.drawText(pageArea, Qt::AlignCenter, pageText);

    // On a thumbnail 200 pixels wide this caption would be 6 pixels high, so it is left out.
    if (picture.sizeClass != SizeClass::Thumbnail) {
        painter.setFont(fontOfPixels(w / 30, false));
        painter.drawText(QRect(margin, h - margin * 2, w - 2 * margin, margin * 2),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Fotarium 示例图片 %1-%2").arg(picture.type).arg(picture.imageId));
    }
}

} // namespace

QSize imageSize(const Picture &picture)
{
    // Covers have one size whatever the page. The full-size widths and heights all divide evenly
    // by 5, for example 1050 x 1400 to 210 x 280, so thumbnails keep the exact proportions.
    switch (picture.sizeClass) {
    case SizeClass::Cover:
        return {360, 540};
    case SizeClass::Thumbnail:
        return fullSize(picture) / kThumbnailDivisor;
    case SizeClass::Full:
        break;
    }
    return fullSize(picture);
}

QByteArray renderJpeg(const Picture &picture)
{
    const QSize size = imageSize(picture);
    // A new QImage holds undefined pixels; drawBackground() must come first because it fills the
    // whole area.
    QImage image(size, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved, so that all drawing is
        // finished by then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        DemoRandom random = randomFor(picture);
        random.next(); // the first draw chose the shape
        drawBackground(painter, size, random);
        drawFigure(painter, size, random);
        drawTexts(painter, size, picture);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // An empty array is the failure signal, which ImageStore::fetch() turns into status 500.
    if (!image.save(&buffer, "JPG", kJpegQuality))
        return {};
    return jpeg;
}

} // namespace ImageRenderer
