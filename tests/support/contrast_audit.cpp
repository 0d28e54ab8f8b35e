/*
 * Flattens a window's item tree into one list of layers in paint order, then measures each
 * readable text against what lies beneath the centre of its content. The public entry points all
 * end in judge, which has collect build the list and then reads it by index: lower entries lie
 * beneath a text, higher ones above it. Opacity and clipping are resolved while the tree is
 * walked, so the later steps need only scene rectangles and colours. The luminance and compositing
 * helpers do the arithmetic, and describe turns the findings into text for a failed test.
 */
#include "contrast_audit.h"

#include "item_description.h"

#include <QJSValue>
#include <QQmlListReference>
#include <QQuickWindow>
#include <QtMath>
#include <algorithm>

namespace ContrastAudit {

namespace {

// One painted thing, in paint order.
struct Layer {
    // A Picture carries no colour, because its pixels are not looked at; judge either flags it or
    // turns it into a Fill.
    enum Kind { Fill, Picture, Text };
    Kind kind;
    QQuickItem *item;
    QRectF rect; // in the scene
    QRectF clip; // what of the scene the item may paint into
    QColor colour; // fills and texts: alpha includes every opacity on the way down
    QObject *gradient = nullptr; // a fill painted with a Gradient instead of its colour
    double opacity = 1; // every opacity on the way down (for a gradient's stops)
};

// A Gradient's colour at `t` (0 to 1 along its orientation), between its stops.
QColor gradientColourAt(QObject *gradient, double t)
{
    // The stops are read through the property system by name, so no private Qt Quick header is
    // needed.
    QQmlListReference stops(gradient, "stops");
    QList<QPair<double, QColor>> points;
    for (qsizetype i = 0; i < stops.count(); ++i) {
        const QObject *stop = stops.at(i);
        points.append({stop->property("position").toDouble(), stop->property("color").value<QColor>()});
    }
    if (points.isEmpty())
        return Qt::transparent;
    // Stable, so two stops at one position keep their declared order and make a hard edge: at that
    // position the first one's colour applies, just past it the blend starts from the second.
    std::stable_sort(points.begin(), points.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    if (t <= points.first().first)
        return points.first().second;
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (t > points.at(i).first)
            continue;
        const auto &[p0, c0] = points.at(i - 1);
        const auto &[p1, c1] = points.at(i);
        // Here t lies above p0 and at most at p1. With stops at 0.2 and 0.6, t = 0.3 gives f =
        // 0.25, a quarter of the way from c0 to c1.
        const double f = p1 > p0 ? (t - p0) / (p1 - p0) : 1;
        return QColor::fromRgbF(c0.redF() + (c1.redF() - c0.redF()) * f, c0.greenF() + (c1.greenF() - c0.greenF()) * f,
                                c0.blueF() + (c1.blueF() - c0.blueF()) * f, c0.alphaF() + (c1.alphaF() - c0.alphaF()) * f);
    }
    return points.last().second;
}

bool isText(const QQuickItem *item)
{
    // Matched by class name because these classes are private to Qt; inherits also accepts the
    // controls derived from them, such as Label, TextField and TextArea.
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

QString shownText(const QQuickItem *item)
{
    // displayText is what the field paints: a password field gives its mask characters, so the
    // typed password does not end up in a failure message.
    if (item->inherits("QQuickTextInput"))
        return item->property("displayText").toString();
    return item->property("text").toString();
}

double number(const QQuickItem *item, const char *name, double fallback = 0)
{
    // The text types do not share one set of properties; one that is missing reads as an invalid
    // variant and takes the fallback.
    const QVariant value = item->property(name);
    return value.isValid() ? value.toDouble() : fallback;
}

// Where the text's glyphs are: its content box placed by its alignment inside the padding.
QRectF contentRect(const QQuickItem *item)
{
    const double left = number(item, "leftPadding");
    const double right = number(item, "rightPadding");
    const double top = number(item, "topPadding");
    const double bottom = number(item, "bottomPadding");
    const double availableWidth = std::max(0.0, item->width() - left - right);
    const double availableHeight = std::max(0.0, item->height() - top - bottom);
    // Content larger than the item is cut to the room between the paddings, which keeps the
    // sampled centre inside the item.
    const double width = std::min(number(item, "contentWidth"), availableWidth);
    const double height = std::min(number(item, "contentHeight"), availableHeight);
    // The effective alignment takes mirroring for right-to-left layouts into account; the plain
    // property serves types without it.
    const QVariant effective = item->property("effectiveHorizontalAlignment");
    const int horizontal = (effective.isValid() ? effective : item->property("horizontalAlignment")).toInt();
    const int vertical = item->property("verticalAlignment").toInt();
    // For an item 200 wide with paddings of 10 and content 60 wide, x is 10 when left aligned, 70
    // when centred and 130 when right aligned.
    double x = left;
    if (horizontal & Qt::AlignRight)
        x += availableWidth - width;
    else if (horizontal & Qt::AlignHCenter)
        x += (availableWidth - width) / 2;
    double y = top;
    if (vertical & Qt::AlignBottom)
        y += availableHeight - height;
    else if (vertical & Qt::AlignVCenter)
        y += (availableHeight - height) / 2;
    return item->mapRectToScene(QRectF(x, y, width, height));
}

QColor withAlpha(QColor colour, double factor)
{
    colour.setAlphaF(std::clamp(colour.alphaF() * factor, 0.0, 1.0));
    return colour;
}

// Qt Quick's paint order: children with negative z below their parent, the rest above it,
// each group by z and then in their order.
void collect(QQuickItem *item, QRectF clip, double opacity, QList<Layer> &layers)
{
    if (!item->isVisible())
        return;
    // Opacity and clip are passed by value, so what one child multiplies or narrows does not reach
    // its siblings.
    opacity *= item->opacity();
    if (opacity <= 0)
        return;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (item->clip())
        clip = clip.intersected(rect);

    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    // One iterator serves both loops: it stops at the first child with z of 0 or more, the item
    // itself is appended, and the second loop goes on from there. Appending the item anywhere else
    // would break the paint order judge relies on.
    auto child = children.cbegin();
    for (; child != children.cend() && (*child)->z() < 0; ++child)
        collect(*child, clip, opacity, layers);

    if (item->inherits("QQuickRectangle")) {
        // Rectangle.gradient is a QJSValue (it also takes the names of preset gradients).
        const QVariant gradientValue = item->property("gradient");
        QObject *gradient = gradientValue.canConvert<QJSValue>() ? gradientValue.value<QJSValue>().toQObject()
                                                                 : gradientValue.value<QObject *>();
        const QColor fill = withAlpha(item->property("color").value<QColor>(), opacity);
        // A gradient replaces the colour, so the layer is kept even when the colour is
        // transparent; its opacity is stored for fillAt to apply to the stops.
        if (gradient)
            layers.append({Layer::Fill, item, rect, clip, QColor(), gradient, opacity});
        else if (fill.alpha() > 0)
            layers.append({Layer::Fill, item, rect, clip, fill});
    } else if (item->inherits("QQuickImage")) {
        // An image still loading or failed paints no picture, so it makes no layer.
        if (item->property("status").toInt() == 1) // Image.Ready
            layers.append({Layer::Picture, item, rect, clip, QColor()});
    } else if (isText(item)) {
        layers.append({Layer::Text, item, contentRect(item), clip,
                       withAlpha(item->property("color").value<QColor>(), opacity)});
    }

    for (; child != children.cend(); ++child)
        collect(*child, clip, opacity, layers);
}

// What a fill paints at `point`.
QColor fillAt(const Layer &layer, const QPointF &point)
{
    if (!layer.gradient)
        return layer.colour;
    const bool horizontal = layer.gradient->property("orientation").toInt() == Qt::Horizontal;
    // For a vertical gradient from y = 100 with height 200, a point at y = 150 gives t = 0.25. The
    // lower bound of 1 avoids dividing by zero on an empty rectangle.
    const double t = horizontal ? (point.x() - layer.rect.left()) / std::max(1.0, layer.rect.width())
                                : (point.y() - layer.rect.top()) / std::max(1.0, layer.rect.height());
    return withAlpha(gradientColourAt(layer.gradient, std::clamp(t, 0.0, 1.0)), layer.opacity);
}

bool covers(const Layer &layer, const QPointF &point)
{
    // Both tests are needed: an item scrolled partly out of a clipping parent still has its full
    // rect but paints only inside the clip.
    return layer.rect.contains(point) && layer.clip.contains(point);
}

bool deliberatelyOverImage(const QQuickItem *item)
{
    // Starts at the text itself; an item without the property yields false and the walk goes on to
    // the parent.
    for (; item; item = item->parentItem()) {
        if (item->property("drawnOverImage").toBool())
            return true;
    }
    return false;
}

} // namespace

double relativeLuminance(const QColor &colour)
{
    // Undoes the sRGB curve, since the weights below hold for linear light. Alpha is ignored, so
    // translucent colours must be composited first.
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The order of the arguments does not matter. White and black give 1.05 / 0.05 = 21, equal
    // colours give 1, and #777777 on white gives about 4.48, just under the usual minimum.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composite(const QColor &top, const QColor &bottom)
{
    const QColor t = top.toRgb();
    const QColor b = bottom.toRgb();
    const double a = t.alphaF();
    // The result is opaque, so it can serve as the bottom of the next call when layers are
    // stacked.
    return QColor::fromRgbF(t.redF() * a + b.redF() * (1 - a), t.greenF() * a + b.greenF() * (1 - a),
                            t.blueF() * a + b.blueF() * (1 - a));
}

namespace {
// Declared ahead because the entry points call it before its body; both unnamed namespaces are the
// same one within this source file.
QList<Finding> judge(QQuickItem *root, double minimum, int *checked, const QColor &picture);
}

QList<Finding> audit(QQuickItem *root, double minimum, int *checked)
{
    // An invalid colour tells judge to leave pictures as pictures.
    return judge(root, minimum, checked, QColor());
}

QList<Finding> auditOverPictures(QQuickWindow *window, const QColor &picture, double minimum, int *checked)
{
    // Reset here too, since judge is not reached without a window.
    if (checked)
        *checked = 0;
    return window ? judge(window->contentItem(), minimum, checked, picture) : QList<Finding>();
}

namespace {
QList<Finding> judge(QQuickItem *root, double minimum, int *checked, const QColor &picture)
{
    QList<Finding> findings;
    if (checked)
        *checked = 0;
    if (!root || !root->window())
        return findings;
    QQuickWindow *window = root->window();
    const QRectF scene(0, 0, window->width(), window->height());
    QColor windowColour = window->color();
    // composite needs an opaque bottom, so a translucent window is measured as if its colour were
    // solid.
    windowColour.setAlphaF(1.0);

    // What lies behind or over a text may be anywhere in the window; only texts under `root`
    // are judged.
    QList<Layer> layers;
    collect(window->contentItem(), scene, 1.0, layers);
    // Pictures as the colour asked for (their opacity kept).
    if (picture.isValid()) {
        for (Layer &layer : layers) {
            if (layer.kind != Layer::Picture)
                continue;
            // As a Fill, an opaque picture can become the base under a text, and one painted later
            // can cover it.
            layer.kind = Layer::Fill;
            // collect does not store the opacity of a picture layer, so it is multiplied again up
            // the parents: 0.8 inside a parent of 0.5 gives 0.4.
            double opacity = 1;
            for (const QQuickItem *i = layer.item; i; i = i->parentItem())
                opacity *= i->opacity();
            layer.colour = withAlpha(picture, opacity);
        }
    }

    for (qsizetype t = 0; t < layers.size(); ++t) {
        const Layer &text = layers.at(t);
        if (text.kind != Layer::Text || text.colour.alpha() == 0 || !text.item->isEnabled())
            continue;
        if (text.item != root && !root->isAncestorOf(text.item))
            continue;
        if (shownText(text.item).trimmed().isEmpty() || text.rect.isEmpty())
            continue;
        // This single point stands for the whole text, so a text across a gradient is judged at
        // its middle.
        const QPointF centre = text.rect.center();
        if (!scene.contains(centre) || !text.clip.contains(centre))
            continue;
        // Hidden under a panel, a drawer or a modal dimmer: not there to be read now.
        const bool covered = std::any_of(layers.cbegin() + t + 1, layers.cend(), [&](const Layer &above) {
            // A translucent layer counts as well, which is how a dimmer hides what it shades;
            // another text does not.
            return above.kind != Layer::Text && covers(above, centre);
        });
        if (covered || (!picture.isValid() && deliberatelyOverImage(text.item)))
            continue;

        // The last opaque fill beneath, then every translucent fill over it.
        qsizetype base = t - 1;
        // Ends at -1 when no opaque fill holds the point, and the window's colour is then the
        // base. A gradient qualifies if it is opaque at this point.
        while (base >= 0 && !(layers.at(base).kind == Layer::Fill && fillAt(layers.at(base), centre).alpha() == 255
                              && covers(layers.at(base), centre)))
            --base;
        QColor behind = base >= 0 ? fillAt(layers.at(base), centre) : windowColour;
        bool overImage = false;
        // Starting above the base means a picture hidden by an opaque fill is not reported.
        for (qsizetype i = base + 1; i < t; ++i) {
            const Layer &layer = layers.at(i);
            if (layer.kind == Layer::Text || !covers(layer, centre))
                continue;
            if (layer.kind == Layer::Picture)
                overImage = true;
            else
                behind = composite(fillAt(layer, centre), behind);
        }
        if (checked)
            ++*checked;
        // Translucent text is blended first: black at half opacity on white becomes mid grey,
        // about 3.98:1 instead of 21:1.
        const QColor drawn = composite(text.colour, behind);
        const double ratio = contrastRatio(drawn, behind);
        // The small tolerance keeps rounding from failing a ratio that equals the minimum.
        if (ratio + 1e-9 >= minimum)
            continue;
        findings.append({text.item, shownText(text.item), drawn, behind, ratio, overImage,
                         ItemDescription::describe(text.item)});
    }
    return findings;
}
} // namespace

QList<Finding> audit(QQuickWindow *window, double minimum, int *checked)
{
    if (checked)
        *checked = 0;
    return window ? audit(window->contentItem(), minimum, checked) : QList<Finding>();
}

QString describe(const QList<Finding> &findings)
{
    QStringList lines;
    for (const Finding &finding : findings) {
        // Rounded to two decimals, so a failing 4.496 is printed as 4.50. The last three values go
        // in with one call, so a percent sign in a name is not taken for a placeholder.
        QString line = QStringLiteral("contrast %1:1 (%2 on %3): %4")
                           .arg(finding.ratio, 0, 'f', 2)
                           .arg(finding.foreground.name(), finding.background.name(), finding.where);
        if (finding.overImage)
            line += QStringLiteral(" [over a picture: declare drawnOverImage if that is deliberate]");
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace ContrastAudit
