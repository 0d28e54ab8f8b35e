#pragma once
// A window made from a few lines of QML, for tests of helpers that look at items: the lines
// become the content of a 400x300 ApplicationWindow (QtQuick and QtQuick.Controls imported).

#include <QQmlEngine>
#include <QQuickWindow>
#include <memory>

class QmlFixture {
public:
    // `windowColour` is the window's own colour, behind every item.
    explicit QmlFixture(const QString &content, const QString &windowColour = QStringLiteral("white"));
    ~QmlFixture();

    QQuickWindow *window() const { return m_window.get(); }
    QString errors() const { return m_errors; }
    QQuickItem *item(const QString &objectName) const;

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QString m_errors;
};
