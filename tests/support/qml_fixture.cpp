/*
 * Compiles a QML window around the given content and waits for it to appear, so that tests can
 * look up its items. When creation fails, window() and item() give null and errors() holds the
 * text.
 */
#include "qml_fixture.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

QmlFixture::QmlFixture(const QString &content, const QString &windowColour)
{
    // Both values go in through one arg() call, so a "%1" inside the content is left alone.
    const QString source = QStringLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                          "ApplicationWindow {\n width: 400\n height: 300\n visible: true\n"
                                          " color: \"%1\"\n%2\n}\n")
                               .arg(windowColour, content);
    QQmlComponent component(&m_engine);
    component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/fixture.qml")));
    QObject *root = component.create();
    m_window.reset(qobject_cast<QQuickWindow *>(root));
    if (!m_window) {
        // The root may exist without being a window, and then nothing else owns it.
        delete root;
        m_errors = component.errorString();
        return;
    }
    // Let popups open and layouts settle.
    (void)QTest::qWaitFor([&] { return m_window->isExposed(); }, 2000);
    QTest::qWait(50);
}

QmlFixture::~QmlFixture() = default;

QQuickItem *QmlFixture::item(const QString &objectName) const
{
    if (!m_window)
        return nullptr;
    // The window's content item is reached through this fixed name instead of an objectName
    // search.
    if (objectName == QLatin1String("contentItem"))
        return m_window->contentItem();
    return m_window->findChild<QQuickItem *>(objectName);
}
