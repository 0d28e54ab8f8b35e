// The loading screen's status line (GradientText, painted on a canvas) is written in the
// application's font, as the window's other texts are, whatever that font is: the painted
// line is as wide as that font makes it, Chinese included through the font's fallbacks, and a
// family name the canvas's font database does not know gives the default sans-serif family
// (not the canvas's own 10 px font).
#include "qml_warning_guard.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// The App library's QML module (its files come with it).
extern void qml_register_types_Fotarium();

namespace {

// The first and last columns holding paint, -1 when none do.
QPair<int, int> paintedColumns(const QImage &image)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() + pixel.green() > 120 && pixel.blue() < 80 && qAbs(pixel.red() - pixel.green()) < 250) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

class TestStatusLineFont : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QmlWarningGuard::install();
        qml_register_types_Fotarium();
    }

    void paintedInTheApplicationsFont_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("painted"); // "": the family itself
        QTest::addRow("a serif") << "DejaVu Serif" << "";
        QTest::addRow("a sans") << "DejaVu Sans" << "";
        QTest::addRow("a Chinese serif") << "Noto Serif CJK SC" << "";
        // A name the platform resolves but the font database does not list (fontconfig's
        // alias here, macOS's hidden system font there): the default sans-serif family.
        QTest::addRow("an alias") << "Sans Serif" << "<sans-serif>";
    }

    void paintedInTheApplicationsFont()
    {
        QFETCH(QString, family);
        QFETCH(QString, painted);
        if (painted.isEmpty() && !QFontDatabase::hasFamily(family))
            QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
        if (!painted.isEmpty() && QFontDatabase::hasFamily(family))
            QSKIP(qPrintable(family + QStringLiteral(" is a family of its own here")));
        if (painted == QLatin1String("<sans-serif>")) {
            QFont hint;
            hint.setStyleHint(QFont::SansSerif);
            painted = hint.defaultFamily();
        } else if (painted.isEmpty()) {
            painted = family;
        }
        const QFont before = QGuiApplication::font();
        QGuiApplication::setFont(QFont(family));
        const auto restore = qScopeGuard([&] { QGuiApplication::setFont(before); });

        const QString text = QStringLiteral("Fotarium 正在加载数据");
        constexpr int pixelSize = 40;
        QQuickWindow window;
        window.resize(900, 80);
        window.setColor(Qt::black);
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Fotarium/components/GradientText.qml")));
        std::unique_ptr<QQuickItem> line(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(line, qPrintable(component.errorString()));
        line->setParentItem(window.contentItem());
        line->setSize(QSizeF(900, 80));
        line->setProperty("text", text);
        line->setProperty("pixelSize", pixelSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QFont bold(painted);
        bold.setPixelSize(pixelSize);
        bold.setBold(true);
        const qreal expected = QFontMetricsF(bold).horizontalAdvance(text);
        QPair<int, int> ink{-1, -1};
        QTRY_VERIFY((ink = paintedColumns(window.grabWindow())).first >= 0);
        const int width = ink.second - ink.first + 1;
        // The ink of a line is its advance less the side bearings of its ends: a few pixels.
        QVERIFY2(qAbs(width - expected) <= 6,
                 qPrintable(QStringLiteral("painted %1 px wide, %2 makes it %3 px").arg(width).arg(painted).arg(expected)));
        // Centred.
        QVERIFY(qAbs((ink.first + ink.second) / 2.0 - 450) <= 6);
        QCOMPARE(line->property("family").toString(), family);
    }
};

FOTARIUM_QML_TEST_MAIN(TestStatusLineFont)
#include "tst_status_line_font.moc"
