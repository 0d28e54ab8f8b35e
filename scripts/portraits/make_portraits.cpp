// Draws the demo catalogue's model portraits: an abstract head-and-shoulders silhouette on a
// soft gradient, one hue per model number. Writes <out>/<id>.jpg for ids 1..count.
// Build and run: scripts/portraits/make-portraits <out-folder> [count]
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

static QImage portrait(int id)
{
    const QSize size(240, 320);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const int hue = (id * 47) % 360;
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsl(hue, 120, 200));
    sky.setColorAt(1, QColor::fromHsl((hue + 30) % 360, 110, 120));
    painter.fillRect(image.rect(), sky);

    // A soft light behind the head.
    QRadialGradient glow(QPointF(120, 120), 130);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(image.rect(), glow);

    const QColor clothes = QColor::fromHsl((hue + 180) % 360, 110, 90 + (id % 4) * 12);
    const QColor skin = QColor::fromHsl(24, 90, 175 + (id % 3) * 12);
    const QColor hair = QColor::fromHsl(20 + (id % 5) * 6, 50, 28 + (id % 4) * 10);
    painter.setPen(Qt::NoPen);

    // Shoulders.
    QPainterPath shoulders;
    shoulders.moveTo(20, 320);
    shoulders.cubicTo(20, 235, 70, 215, 120, 215);
    shoulders.cubicTo(170, 215, 220, 235, 220, 320);
    shoulders.closeSubpath();
    painter.setBrush(clothes);
    painter.drawPath(shoulders);

    // Long hair behind the head, a different length for every other model.
    const int hairLength = 150 + (id % 3) * 30;
    painter.setBrush(hair);
    painter.drawRoundedRect(QRectF(72, 78, 96, hairLength), 46, 46);

    // Neck and head.
    painter.setBrush(skin);
    painter.drawRect(QRectF(106, 170, 28, 50));
    painter.drawEllipse(QRectF(82, 86, 76, 96));

    // Fringe.
    QPainterPath fringe;
    fringe.moveTo(80, 130);
    fringe.cubicTo(78, 70, 162, 70, 160, 130);
    fringe.cubicTo(140, 104 + (id % 5) * 3, 104, 100, 80, 130);
    painter.setBrush(hair);
    painter.drawPath(fringe);
    painter.end();
    return image;
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_portraits <out-folder> [count]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 32;
    for (int id = 1; id <= count; ++id) {
        if (!portrait(id).save(QStringLiteral("%1/%2.jpg").arg(out).arg(id), "JPG", 82)) {
            std::fprintf(stderr, "cannot write portrait %d\n", id);
            return 1;
        }
    }
    return 0;
}
