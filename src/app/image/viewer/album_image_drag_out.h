#pragma once
// Drags an album image out of a viewer onto a file manager or another application: the image's
// file is taken from the disk cache (downloaded first when needed) and copied off the UI
// thread into the run's drag folder (DragOutFolder) under the image's own, cleaned name
// (SaveFileNamer). The drag carries that copy as a file:// URL.
//
// In QML the viewer's drag area calls prepare(url) when a drag-out gesture starts and starts
// the system drag once `ready`, with `mimeData` as the drag's data:
//
//   AlbumImageDragOut { id: dragOut }
//   Item { Drag.dragType: Drag.Automatic; Drag.mimeData: dragOut.mimeData
//          Drag.active: handler.active && dragOut.ready }

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <qqmlintegration.h>

class QMimeData;

class AlbumImageDragOut : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY changed)
    Q_PROPERTY(QVariantMap mimeData READ mimeData NOTIFY changed)

public:
    using Done = std::function<void(const QString &file, const QString &error)>;

    explicit AlbumImageDragOut(QObject *parent = nullptr);

    QString url() const { return m_url; }
    bool preparing() const { return m_preparing; }
    bool ready() const { return !m_file.isEmpty(); }
    QUrl fileUrl() const;
    // {"text/uri-list": "<file URL>\r\n"} once ready, else empty.
    QVariantMap mimeData() const;
    // The same as the QMimeData the drag carries.
    QMimeData *createMimeData() const;

    // Makes the copy for the image at `url` (reused when that image was copied before in this
    // run). Asking for another image drops the one before.
    Q_INVOKABLE void prepare(const QString &url);

    // The copy itself: `done` runs once on the UI thread with the copy's path or the reason.
    static void copyForDrag(const QString &url, Done done);

signals:
    void changed();
    // The copy could not be made; nothing is dragged.
    void failed(const QString &error);

private:
    QString m_url;
    QString m_file;
    bool m_preparing = false;
    int m_request = 0;
};
