/*
 * Makes pictures whose pixels a test can predict. Noise and camera-like pictures go through Qt's
 * image writers, while the very large JPEG is put together bit by bit. quarterAt() and
 * quarterColour() are the common reference: both ways of drawing quarters ask them, so a decoded
 * pixel can be checked against the same pair. For a tagged JPEG the upright quarters are
 * rearranged by stored() and encoded, then the EXIF segment is spliced into the finished bytes.
 */
#include "test_images.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

QByteArray encode(QSize size, int seed, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed repeats the same pixels for the same size.
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

} // namespace

QByteArray TestImages::jpeg(QSize size, int seed)
{
    return encode(size, seed, "JPEG");
}

QByteArray TestImages::png(QSize size, int seed)
{
    return encode(size, seed, "PNG");
}

QColor TestImages::quarterColour(int quarter)
{
    static const QColor colours[] = {QColor(230, 30, 30), QColor(30, 200, 40), QColor(30, 40, 230), QColor(240, 230, 40)};
    return colours[qBound(0, quarter, 3)];
}

int TestImages::quarterAt(QPointF point, QSizeF size)
{
    // A point on a middle line counts as right or bottom: in 64 x 48, (32, 10) gives 1 + 0 and
    // (10, 24) gives 0 + 2.
    return (point.x() >= size.width() / 2 ? 1 : 0) + (point.y() >= size.height() / 2 ? 2 : 0);
}

QImage TestImages::quarters(QSize upright)
{
    QImage image(upright, QImage::Format_RGB32);
    for (int y = 0; y < upright.height(); ++y) {
        for (int x = 0; x < upright.width(); ++x)
            image.setPixel(x, y, quarterColour(quarterAt(QPointF(x + 0.5, y + 0.5), upright)).rgb());
    }
    return image;
}

// Width and height are those of the upright picture; orientations 5 to 8 swap the axes. With 6 and
// an upright 4 x 3, the top left pixel (0, 0) lands at (0, 3), the bottom left of the stored 3 x
// 4.
QPoint TestImages::storedPixel(QPoint p, QSize size, int orientation)
{
    const int w = size.width();
    const int h = size.height();
    switch (orientation) {
    case 2: return {w - 1 - p.x(), p.y()};
    case 3: return {w - 1 - p.x(), h - 1 - p.y()};
    case 4: return {p.x(), h - 1 - p.y()};
    case 5: return {p.y(), p.x()};
    case 6: return {p.y(), w - 1 - p.x()};
    case 7: return {h - 1 - p.y(), w - 1 - p.x()};
    case 8: return {h - 1 - p.y(), p.x()};
    default: return p;
    }
}

QImage TestImages::stored(const QImage &upright, int orientation)
{
    const QSize size = upright.size();
    QImage image(orientation >= 5 ? size.transposed() : size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QPoint at = storedPixel(QPoint(x, y), size, orientation);
            image.setPixel(at, upright.pixel(x, y));
        }
    }
    return image;
}

QByteArray TestImages::withExifOrientation(const QByteArray &jpeg, int orientation, bool littleEndian)
{
    const auto put16 = [littleEndian](QByteArray &to, quint16 value) {
        char bytes[2];
        if (littleEndian)
            qToLittleEndian(value, bytes);
        else
            qToBigEndian(value, bytes);
        to.append(bytes, 2);
    };
    const auto put32 = [littleEndian](QByteArray &to, quint32 value) {
        char bytes[4];
        if (littleEndian)
            qToLittleEndian(value, bytes);
        else
            qToBigEndian(value, bytes);
        to.append(bytes, 4);
    };
    // Offsets in the TIFF block count from this mark, so the 2 + 2 + 4 header bytes put the
    // directory at 8.
    QByteArray tiff(littleEndian ? "II" : "MM");
    put16(tiff, 42);
    put32(tiff, 8);      // the first directory follows the header
    put16(tiff, 2);      // two entries: one the reader skips, then the orientation
    put16(tiff, 0x010F); // Make, ASCII, 4 bytes kept in the entry
    put16(tiff, 2);
    put32(tiff, 4);
    tiff.append("Cam", 4);
    put16(tiff, 0x0112); // Orientation, SHORT, 1 value
    put16(tiff, 3);
    put32(tiff, 1);
    put16(tiff, quint16(orientation));
    // A SHORT fills half of the 4-byte value field; this pads the entry to its 12 bytes.
    put16(tiff, 0);
    put32(tiff, 0); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    char length[2];
    // Segment lengths are big-endian whatever the TIFF order, and count their own two bytes but
    // not the marker: 44 + 2 = 46 here.
    qToBigEndian(quint16(payload.size() + 2), length);
    segment.append(length, 2);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray TestImages::orientedJpeg(QSize upright, int orientation, const char *format, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    const bool jpeg = QByteArray(format) == "JPEG";
    writer.write(jpeg ? stored(quarters(upright), orientation) : quarters(upright));
    return jpeg ? withExifOrientation(bytes, orientation, orientation % 2 == 0) : bytes;
}

namespace {

// Bits written most significant first, with the 0 byte JPEG puts after every FF of the data.
class BitWriter
{
public:
    explicit BitWriter(QByteArray &out) : m_out(out) {}
    void put(quint32 bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_byte = quint8(m_byte << 1 | ((bits >> i) & 1));
            if (++m_filled == 8)
                flushByte();
        }
    }
    // Must run before the end marker is appended, or up to seven bits still held in m_byte would
    // be lost.
    void finish()
    {
        while (m_filled != 0)
            put(1, 1); // padded with ones
    }

private:
    void flushByte()
    {
        m_out.append(char(m_byte));
        // Without the zero a decoder would take this FF for the start of a marker.
        if (m_byte == 0xFF)
            m_out.append('\0');
        m_byte = 0;
        m_filled = 0;
    }
    QByteArray &m_out;
    quint8 m_byte = 0;
    int m_filled = 0;
};

void putSegment(QByteArray &out, quint8 marker, const QByteArray &body)
{
    out.append(char(0xFF));
    out.append(char(marker));
    out.append(char((body.size() + 2) >> 8));
    out.append(char((body.size() + 2) & 0xFF));
    out += body;
}

} // namespace

QByteArray TestImages::largeJpeg(QSize size)
{
    QByteArray out("\xFF\xD8", 2);
    // Every quantiser 1, so a block's DC coefficient is 8 x (its level - 128).
    putSegment(out, 0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray frame;
    frame.append(char(8));
    frame.append(char(size.height() >> 8)).append(char(size.height() & 0xFF));
    frame.append(char(size.width() >> 8)).append(char(size.width() & 0xFF));
    frame.append(char(3));
    // Sampling 1 x 1 for all three components, so the scan holds one Y, one Cb and one Cr block in
    // turn, as the loops below write them.
    for (int id = 1; id <= 3; ++id)
        frame.append(char(id)).append(char(0x11)).append(char(0));
    putSegment(out, 0xC0, frame);
    // The usual DC table (categories 0 to 11) and an AC table holding only "end of block".
    const quint8 dcCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    QByteArray tables(1, char(0x00));
    tables.append(reinterpret_cast<const char *>(dcCounts), 16);
    for (int category = 0; category <= 11; ++category)
        tables.append(char(category));
    tables.append(char(0x10));
    // One code of length 1, hence the single bit 0, which ends each block after its DC value.
    const quint8 acCounts[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    tables.append(reinterpret_cast<const char *>(acCounts), 16);
    tables.append(char(0x00));
    putSegment(out, 0xC4, tables);
    QByteArray scan(1, char(3));
    for (int id = 1; id <= 3; ++id)
        scan.append(char(id)).append(char(0x00));
    scan.append(char(0)).append(char(63)).append(char(0));
    putSegment(out, 0xDA, scan);

    // Codes of the DC categories in the table above.
    const quint32 dcCode[12] = {0b00, 0b010, 0b011, 0b100, 0b101, 0b110, 0b1110, 0b11110, 0b111110, 0b1111110, 0b11111110, 0b111111110};
    const int dcLength[12] = {2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9};
    const auto dcOf = [](const QColor &colour, int component) {
        const double r = colour.red(), g = colour.green(), b = colour.blue();
        const double level = component == 0 ? 0.299 * r + 0.587 * g + 0.114 * b
                           : component == 1 ? 128 - 0.168736 * r - 0.331264 * g + 0.5 * b
                                            : 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
        // Results run from -1024 to 1016, so no difference exceeds 2040, which fits category 11,
        // the last in the table.
        return int(std::lround(8 * (std::clamp(level, 0.0, 255.0) - 128)));
    };
    int quarterDc[4][3];
    for (int q = 0; q < 4; ++q) {
        for (int c = 0; c < 3; ++c)
            quarterDc[q][c] = dcOf(quarterColour(q), c);
    }
    BitWriter bits(out);
    // Each component is coded as the difference from its previous block. Within a quarter that is
    // 0: 2 bits for category 0 and 1 for end of block, 9 bits for the three components.
    int previous[3] = {0, 0, 0};
    const int columns = (size.width() + 7) / 8;
    const int rows = (size.height() + 7) / 8;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // The block's centre decides its colour, so a middle line inside a block moves to the
            // block's edge: at width 20 the middle is 10, yet pixels 8 and 9 get the right-hand
            // colour (centre 12).
            const int q = quarterAt(QPointF(column * 8 + 4, row * 8 + 4), size);
            for (int c = 0; c < 3; ++c) {
                const int diff = quarterDc[q][c] - previous[c];
                previous[c] = quarterDc[q][c];
                const int magnitude = std::abs(diff);
                int category = 0;
                // The category is the bit length of the magnitude: 5 gives 3, 0 gives 0.
                while ((1 << category) <= magnitude)
                    ++category;
                bits.put(dcCode[category], dcLength[category]);
                if (category > 0)
                    bits.put(quint32(diff > 0 ? diff : diff + (1 << category) - 1), category);
                bits.put(0, 1); // end of block
            }
        }
    }
    bits.finish();
    out.append("\xFF\xD9", 2);
    return out;
}
