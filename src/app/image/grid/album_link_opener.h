#pragma once
// Opens the album an album link names (from the command line, or handed over by a second
// start of the client) the way a tapped cover does: the viewer route with the album's
// reference, so the sign-in test and the server's refusal apply as usual. The main window is
// brought to the front first. A link that arrives while the application is still starting
// waits until the main frame is on the navigator; a later link opens at once over whatever
// shows. A refused link only shows a toast saying why.
//
//   AlbumLinkOpener::instance()->request(QStringLiteral("fotarium://album/3/1024"));

#include <QObject>
#include <QString>
#include <optional>

#include "album_link.h"

class AlbumLinkOpener : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMessageMs = 4000;

    static AlbumLinkOpener *instance();

    // Either form of link (see AlbumLink::parse). False when the text is refused.
    bool request(const QString &text);
    // Brings the main window to the front (a second start without a link asks for this alone).
    void raiseWindow() const;

    // The album still waiting for the main frame, for tests.
    std::optional<AlbumLink> pending() const { return m_pending; }

signals:
    // The viewer was asked for this album.
    void opened(int type, int imageId);

private:
    explicit AlbumLinkOpener(QObject *parent = nullptr);
    void openWhenReady();

    std::optional<AlbumLink> m_pending;
};
