#pragma once
// The download table: one row per client platform, taken from ServerInfo when the screen is made.

#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

class DownloadPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)

public:
    explicit DownloadPageController(QObject *parent = nullptr);

    // Each row: "platform", "format", "address", "description".
    QVariantList rows() const { return m_rows; }
    // Column proportions for the window's shape: 1:1:1:7 wide, 2:2:2:4 tall.
    Q_INVOKABLE static QVariantList columnWeights(bool bigScreen);
    Q_INVOKABLE static bool download(const QString &address);

private:
    QVariantList m_rows;
};
