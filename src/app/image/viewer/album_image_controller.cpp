/*
 * Shared logic behind the album viewers. Setting the arguments fills the album reference that the
 * history entry, the server request and the favourite calls all read, so it has to come before
 * build(), which refreshes the favourite state and starts the load. The load moves through
 * m_asked, m_loading, m_loaded and m_loadError: a network failure fills m_loadError and can be
 * retried, while a refused or unreadable answer is final for this viewer. The answer is checked
 * field by field before the stored paths change, and the favourite calls run one at a time behind
 * m_collectBusy.
 */
#include "album_image_controller.h"

#include "album_image_clipboard.h"

#include "aes_encrypt.h"
#include "display_text.h"
#include "http_request.h"
#include "log_printer.h"
#include "memory_tuning.h"
#include "server_info.h"
#include "user_favourites.h"
#include "user_manager.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QThread>

namespace {

// A missing key and a value that is no number both give 0: "12" yields 12, "abc" yields 0.
int intArgument(const QVariantMap &arguments, const char *key)
{
    bool ok = false;
    const int value = arguments.value(QLatin1String(key)).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

AlbumImageController::AlbumImageController(QObject *parent) : QObject(parent)
{
    // signedIn is computed from the account on every read, so passing this signal on is all that
    // bindings need to follow a sign-in or sign-out.
    connect(UserManager::instance()->user(), &User::accountChanged, this, &AlbumImageController::signedInChanged);
}

AlbumImageController::~AlbumImageController()
{
    // The request is made only while the application object exists and on its own thread; a
    // controller destroyed after the application or on another thread skips it.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        MemoryTuning::giveBackFreedMemorySoon(MemoryTuning::Pictures::DropUnused);
}

void AlbumImageController::setArguments(const QVariantMap &arguments)
{
    // Equal arguments are skipped only once the history has its entry. A first call with an empty
    // map equals the default m_arguments and still has to go through.
    if (m_historyRecorded && arguments == m_arguments)
        return;
    m_arguments = arguments;
    m_type = intArgument(arguments, "type");
    m_imageId = intArgument(arguments, "imageId");
    m_title = DisplayText::bounded(arguments.value(QStringLiteral("title")).toString(), DisplayText::kNameChars);
    m_coverUrl = arguments.value(QStringLiteral("coverUrl")).toString();
    const QVariant fromMem = arguments.value(QStringLiteral("fromMem"));
    // Only an explicit value can turn this off: an absent or null "fromMem" counts as true.
    m_fromMem = fromMem.isValid() && !fromMem.isNull() ? fromMem.toBool() : true;
    emit argumentsChanged();
    if (!m_historyRecorded) {
        // Once per opened viewer, signed in or not, with the map exactly as received.
        m_historyRecorded = true;
        UserManager::instance()->addHistoryImage(arguments);
    }
}

bool AlbumImageController::signedIn() const
{
    return !UserManager::instance()->user()->account().isEmpty();
}

QString AlbumImageController::loginPageUrl()
{
    const QString screen = QStringLiteral("app/user/LoginPage.qml");
    // The existence test needs the ":/" form of the resource path, while the returned address uses
    // "qrc:/". Without the login screen among the resources, the placeholder page is shown.
    const QString file = QFile::exists(QStringLiteral(":/Fotarium/") + screen) ? screen
                                                                              : QStringLiteral("app/PlaceholderPage.qml");
    return QStringLiteral("qrc:/Fotarium/") + file;
}

void AlbumImageController::build()
{
    // "PortraitBrowseBigImage->build", "LandscapeMultBigImage->build"
    QString screen = QString::fromLatin1(metaObject()->className());
    // metaObject() is virtual, so className() names the concrete viewer and not this base.
    screen.remove(QStringLiteral("Controller"));
    LogPrinter::log(screen + QStringLiteral("->build"));
    if (!signedIn())
        return;
    // Looks the album up by m_type and m_imageId, which are both 0 until the arguments have been
    // set.
    refreshCollected();
    getImageDataFromServerAsync();
}

bool AlbumImageController::retryLoad()
{
    // Only the network branch of the load fills m_loadError, so an answer that was refused or
    // could not be parsed is not retried here.
    if (m_loading || m_loadError.isEmpty())
        return false;
    m_loadError.clear();
    // Without this reset getImageDataFromServerAsync would return at its first test.
    m_asked = false;
    if (getImageDataFromServerAsync())
        return true;
    emit loadingChanged(); // signed out meanwhile: the error goes, nothing is asked
    return false;
}

// loadingChanged also announces loadError, so a caller changes m_loadError before calling this.
// `loaded` means that a request has ended, not that it brought paths.
void AlbumImageController::setLoading(bool loading, bool loaded)
{
    if (loading == m_loading && loaded == m_loaded)
        return;
    m_loading = loading;
    m_loaded = loaded;
    emit loadingChanged();
}

// The checks run from the outside in: "allow" and "info" must have the right type even for an
// allowed album, and "data" is looked at only after a yes. `info` is filled as soon as it is
// known, `error` only with Failed, and `paths` only with Allowed.
AlbumImageController::Outcome AlbumImageController::parseImageUrlAnswer(const QJsonObject &answer, QStringList *paths,
                                                                        QString *info, QString *error)
{
    const QJsonValue allow = answer.value(QStringLiteral("allow"));
    const QJsonValue reason = answer.value(QStringLiteral("info"));
    if (!allow.isBool()) {
        *error = QStringLiteral("/Image/ImageUrl: \"allow\" is missing or not true/false");
        return Outcome::Failed;
    }
    if (!reason.isString()) {
        *error = QStringLiteral("/Image/ImageUrl: \"info\" is missing or not a text");
        return Outcome::Failed;
    }
    *info = reason.toString();
    if (!allow.toBool())
        return Outcome::Refused;
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isString()) {
        *error = QStringLiteral("/Image/ImageUrl: \"data\" is missing or not a text");
        return Outcome::Failed;
    }
    QString reasonText;
    const std::optional<QJsonValue> list = AesEncrypt::decryptJson(data.toString(), &reasonText);
    if (!list) {
        *error = QStringLiteral("/Image/ImageUrl: %1").arg(reasonText);
        return Outcome::Failed;
    }
    if (!list->isArray()) {
        *error = QStringLiteral("/Image/ImageUrl: the image list is not an array");
        return Outcome::Failed;
    }
    // Collected locally so that one bad entry, say the third of ten, leaves the caller's list
    // untouched instead of half filled.
    QStringList result;
    const QJsonArray array = list->toArray();
    result.reserve(array.size());
    for (const QJsonValue &path : array) {
        if (!path.isString()) {
            *error = QStringLiteral("/Image/ImageUrl: an image path is not a text");
            return Outcome::Failed;
        }
        result.append(path.toString());
    }
    *paths = result;
    return Outcome::Allowed;
}

bool AlbumImageController::getImageDataFromServerAsync()
{
    // Asked once per viewer: redraws, a second activation and a refused album (whose list
    // stays empty) never ask again.
    if (m_asked || !signedIn())
        return false;
    // Set before setLoading emits, so a handler of loadingChanged that calls back in is turned
    // away instead of sending a second request.
    m_asked = true;
    setLoading(true, false);
    const QJsonObject body{
        {QStringLiteral("account"), UserManager::instance()->user()->account()},
        {QStringLiteral("type"), m_type},
        {QStringLiteral("imageId"), m_imageId},
        {QStringLiteral("fromMem"), m_fromMem},
    };
    HttpRequest::instance()->post(QStringLiteral("/Image/ImageUrl"), body, this, [this](const HttpResult &result) {
        if (!result.ok) {
            LogPrinter::log(QStringLiteral("/Image/ImageUrl failed: %1").arg(result.error));
            // Stored before setLoading, whose signal makes the screen read it.
            m_loadError = QStringLiteral("Error: ") + result.error;
            setLoading(false, true);
            return;
        }
        QStringList paths;
        QString info;
        QString error;
        switch (parseImageUrlAnswer(result.answer, &paths, &info, &error)) {
        case Outcome::Failed:
            LogPrinter::log(error);
            break;
        case Outcome::Refused:
            // An empty list stays as it is without a signal, so the screen is not told of a change
            // that did not happen.
            if (!m_imagePaths.isEmpty()) {
                m_imagePaths.clear();
                emit imagePathsChanged();
            }
            emit refused(info);
            break;
        case Outcome::Allowed:
            // The new list is in place before the hook runs, so an override can derive its own
            // state from it, and handlers of imagePathsChanged then find both in step.
            m_imagePaths = paths;
            onPathsLoaded();
            emit imagePathsChanged();
            break;
        }
        // Every parsed outcome ends the loading here. After Failed the paths and the empty
        // m_loadError stay as they were, so the log alone carries the reason.
        setLoading(false, true);
    });
    return true;
}

QString AlbumImageController::imageUrl(int index) const
{
    if (index < 0 || index >= m_imagePaths.size())
        return QString();
    // Base and path are joined as they are, with no separator added between them.
    return ServerInfo::instance()->imageBigBase() + m_imagePaths.at(index);
}

QString AlbumImageController::thumbnailUrl(int index) const
{
    if (index < 0 || index >= m_imagePaths.size())
        return QString();
    return ServerInfo::instance()->imageThumbnailBase() + m_imagePaths.at(index);
}

void AlbumImageController::setIsCollected(bool collected)
{
    // The guard keeps a server answer that confirms the shown state from raising a signal.
    if (collected == m_isCollected)
        return;
    m_isCollected = collected;
    emit isCollectedChanged();
}

void AlbumImageController::toggleCollect()
{
    // One change at a time: a second click while the server is asked does nothing.
    if (m_collectBusy)
        return;
    if (m_isCollected)
        cancelCollect();
    else
        addCollect();
}

// The favourite operations and the mirror belong to UserFavourites; the viewer only asks.
void AlbumImageController::refreshCollected()
{
    setIsCollected(UserFavourites::instance()->isCollectImage(m_type, m_imageId));
}

void AlbumImageController::addCollect()
{
    const QVariantMap entry{
        {QStringLiteral("type"), m_type},
        {QStringLiteral("title"), m_title},
        {QStringLiteral("coverUrl"), m_coverUrl},
        {QStringLiteral("imageId"), m_imageId},
    };
    // Set before the call, so the flag ends up cleared even if the callback were to run at once.
    m_collectBusy = true;
    UserFavourites::instance()->addCollectImage(entry, this, [this](bool ok) {
        m_collectBusy = false;
        // The album was not a favourite before, so success gives true and failure restores false.
        setIsCollected(ok);
    });
}

void AlbumImageController::cancelCollect()
{
    m_collectBusy = true;
    UserFavourites::instance()->cancelCollectImage(m_type, m_imageId, this, [this](bool ok) {
        m_collectBusy = false;
        // Inverted against addCollect: a successful removal gives false, a failed one keeps the
        // album shown as a favourite.
        setIsCollected(!ok);
    });
}

void AlbumImageController::copyImage(int index) const
{
    // An index outside the list passes an empty address on, since imageUrl does the range check.
    AlbumImageClipboard::copyImage(imageUrl(index));
}

void AlbumImageController::copyImageAddress(int index) const
{
    AlbumImageClipboard::copyAddress(imageUrl(index));
}
