#pragma once
// The end drawer: the app bar's navigation for windows higher than wide.

#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

class EndDrawerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)

public:
    explicit EndDrawerController(QObject *parent = nullptr) : QObject(parent) {}

    // {"text", "icon"} of each entry, in order.
    static QVariantList entries();
    // Runs the entry at `index`; true when it opened a screen over the main frame.
    Q_INVOKABLE bool openEntry(int index);
};
