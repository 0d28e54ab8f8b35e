#pragma once
// Reads a text file delivered with the application (a Markdown asset) without holding up the
// screen that asks for it: the text arrives from the event loop.

#include <QObject>
#include <qqmlintegration.h>

class AssetTextReader : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY textChanged)

public:
    explicit AssetTextReader(QObject *parent = nullptr) : QObject(parent) {}

    // A path inside the application's assets, such as "assets/md/about.md".
    QString path() const { return m_path; }
    void setPath(const QString &path);
    QString text() const { return m_text; }
    bool loaded() const { return m_loaded; }

    // The asset's UTF-8 text, or nothing when the path leaves the assets or cannot be read.
    static std::optional<QString> read(const QString &assetPath);

signals:
    void pathChanged();
    void textChanged();

private:
    QString m_path;
    QString m_text;
    bool m_loaded = false;
};
