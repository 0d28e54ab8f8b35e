// Deferred QML objects are built in short slices with other events between them, all of them
// in the end, and the engine can go at any time.
#include "incubation_slicer.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QTest>
#include <QTimer>

namespace {

// A root with `count` children, each with a binding, so building it takes many steps.
QByteArray manyObjects(int count)
{
    QByteArray qml = "import QtQuick\nItem {\n";
    for (int i = 0; i < count; ++i)
        qml += "  Item { width: parent.width + " + QByteArray::number(i) + "; height: width / 2 }\n";
    return qml + "}\n";
}

} // namespace

class TestIncubationSlicer : public QObject
{
    Q_OBJECT

private slots:
    void buildsInSlicesWithOtherEventsBetween()
    {
        QQmlEngine engine;
        IncubationSlicer::install(engine);
        QVERIFY(engine.incubationController());
        QQmlComponent component(&engine);
        component.setData(manyObjects(1500), QUrl::fromLocalFile(QStringLiteral("/many.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));

        QQmlIncubator incubator(QQmlIncubator::Asynchronous);
        component.create(incubator);
        QVERIFY(incubator.isLoading()); // nothing is built on the spot

        // A zero timer stands for the frames and input that must get their turn meanwhile.
        int turnsWhileBuilding = 0;
        QTimer other;
        other.setInterval(0);
        connect(&other, &QTimer::timeout, this, [&] {
            if (incubator.isLoading())
                ++turnsWhileBuilding;
        });
        other.start();
        QTRY_VERIFY_WITH_TIMEOUT(incubator.isReady(), 20000);
        other.stop();

        QVERIFY2(turnsWhileBuilding >= 2, qPrintable(QString::number(turnsWhileBuilding)));
        std::unique_ptr<QObject> root(incubator.object());
        QCOMPARE(root->children().size(), 1500);
    }

    void engineCanGoWhileObjectsWait()
    {
        auto engine = std::make_unique<QQmlEngine>();
        IncubationSlicer::install(*engine);
        QQmlComponent component(engine.get());
        component.setData(manyObjects(3000), QUrl::fromLocalFile(QStringLiteral("/many.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        {
            QQmlIncubator incubator(QQmlIncubator::Asynchronous);
            component.create(incubator);
            QVERIFY(incubator.isLoading());
            QCoreApplication::processEvents(); // a slice, perhaps more, while the next is due
            incubator.clear();
        }
        engine.reset();
        QTest::qWait(20); // no slice runs for the engine that is gone
        QQmlEngine next;
        IncubationSlicer::install(next);
        QVERIFY(next.incubationController());
    }
};

QTEST_MAIN(TestIncubationSlicer)
#include "tst_incubation_slicer.moc"
