#include "album_link_opener.h"

#include "album_entry.h"
#include "album_ref.h"
#include "log_printer.h"
#include "platform.h"
#include "route_manager.h"
#include "toast.h"

namespace {

// The main frame is up once its route is on the navigator: start-up (server information,
// directories, image server) is behind us, so the viewer can load.
bool mainFrameReady()
{
    return RouteManager::instance()->routeNames().contains(QStringLiteral("/"));
}

} // namespace

AlbumLinkOpener *AlbumLinkOpener::instance()
{
    static AlbumLinkOpener *opener = new AlbumLinkOpener;
    return opener;
}

AlbumLinkOpener::AlbumLinkOpener(QObject *parent) : QObject(parent)
{
    // Queued: the navigator is still carrying out the transition that changed its names.
    connect(RouteManager::instance(), &RouteManager::routeNamesChanged, this, &AlbumLinkOpener::openWhenReady,
            Qt::QueuedConnection);
}

bool AlbumLinkOpener::request(const QString &text)
{
    raiseWindow();
    AlbumLink::Error error = AlbumLink::Error::None;
    const std::optional<AlbumLink> link = AlbumLink::parse(text, &error);
    if (!link) {
        LogPrinter::log(QStringLiteral("Album link refused (%1): %2").arg(int(error)).arg(text.left(200)));
        Toast::instance()->show(AlbumLink::message(error), kMessageMs);
        return false;
    }
    // The newest link wins over one still waiting.
    m_pending = link;
    openWhenReady();
    return true;
}

void AlbumLinkOpener::raiseWindow() const
{
    if (WindowControl *control = Platform::instance().windowControl())
        control->raise();
}

void AlbumLinkOpener::openWhenReady()
{
    if (!m_pending || !mainFrameReady())
        return;
    const AlbumLink link = *m_pending;
    m_pending.reset();
    AlbumEntry entry;
    entry.type = link.type;
    entry.imageId = link.imageId;
    LogPrinter::log(QStringLiteral("Opening the album link %1").arg(link.toUrl()));
    if (AlbumRef::open(entry))
        emit opened(link.type, link.imageId);
}
