#pragma once
// The signed-in user's favourites on the server: albums ("image"), models and whole
// categories ("album"). Each kind has a local mirror in the User record
// (collectImageList, collectModelList, collectAlbumList) so that a screen's favourite toggle
// can tell at once whether something is a favourite.
//
//   auto *fav = UserFavourites::instance();
//   if (!fav->isCollectModel(name))
//       fav->addCollectModel({{"id", 7}, {"name", name}, {"headImageUrl", url}}, this,
//                            [](bool ok) { ... });
//
// A mirror changes before the request goes out and is never repaired when the request fails;
// the next load replaces it. Additions go to the front without looking for an equal entry;
// a mirror holding more than 300 entries first loses its last one. Removals take the first
// matching entry; with none, nothing is sent and the result is false. Loads send nothing
// while nobody is signed in. Every callback runs later on the calling thread and is skipped
// when `context` was destroyed first; an addition or removal is still carried to the server
// then, since its mirror has already changed.
//
// An addition or removal that fails leaves the server's state unknown (a time-out may still
// be carried out by the server later), so the mirror of that kind is read again from the
// server a few seconds later, and again with a growing pause until a read succeeds, for as
// long as the same user is signed in. A load never replaces a mirror that changed, or has a
// change on its way, after the load was sent: it is read again instead.

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <qqmlintegration.h>
#include <functional>

#include "qml_singleton.h"

class User;
class QQmlEngine;

class UserFavourites : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Result = std::function<void(bool ok)>;

    // A mirror holding more than this many entries loses its last one before an addition.
    static constexpr int kMirrorLimit = 300;
    // The first pause before a mirror is read again after a failed change; it doubles after
    // each failed read, up to the longest.
    static constexpr int kResyncFirstDelayMs = 3000;
    static constexpr int kResyncLongestDelayMs = 60000;

    static UserFavourites *instance();
    static UserFavourites *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    // Albums: entries {"type", "title", "coverUrl", "imageId"}.
    Q_INVOKABLE bool isCollectImage(int type, int imageId) const;
    void addCollectImage(const QVariantMap &entry, QObject *context, Result done);
    void cancelCollectImage(int type, int imageId, QObject *context, Result done);
    void getCollectImageIdData(QObject *context, Result done);

    // Models: entries {"id", "name", "headImageUrl"}, matched by name.
    Q_INVOKABLE bool isCollectModel(const QString &name) const;
    void addCollectModel(const QVariantMap &entry, QObject *context, Result done);
    void cancelCollectModel(const QString &name, QObject *context, Result done);
    void getCollectNameData(QObject *context, Result done);

    // Categories: entries {"type", "type_name"}.
    Q_INVOKABLE bool isCollectAlbum(int type) const;
    void addCollectAlbum(const QVariantMap &entry, QObject *context, Result done);
    void cancelCollectAlbum(int type, QObject *context, Result done);
    void getCollectAlbumData(QObject *context, Result done);

    // The three loads in the order images, models, categories; done runs once all have
    // answered. Failures are logged and never stop the others.
    void loadAll(QObject *context, std::function<void()> done);
    // Hands loadAll to UserManager as the last step of the automatic login.
    void registerLoginStep();

    // The compact JSON texts sent as "collect", keys in the wire order.
    static QByteArray imageCollectText(const QVariantMap &entry);
    static QByteArray modelCollectText(const QVariantMap &entry);

    // Whether a mirror is waiting to be read again after a failed change, or being read (tests).
    bool resyncPending() const;

private:
    // Kind of mirror a load fills: which list and which keys each entry must carry.
    enum class Kind { Image, Model, Album };
    static constexpr int kKinds = 3;

    explicit UserFavourites(QObject *parent = nullptr);
    User *user() const;
    void post(Kind kind, const QString &path, const QString &itemId, const QString &collect, QObject *context,
              Result done);
    void load(Kind kind, QObject *context, Result done);
    enum class ResyncCause { FailedChange, FailedRead };
    void scheduleResync(Kind kind, ResyncCause cause);
    void resync(Kind kind);

    struct Resync {
        QTimer timer;
        int delayMs = kResyncFirstDelayMs;
        int userId = 0; // the user whose mirror is read again
        bool reading = false;
    };
    // Per kind: changes made to the mirror (counted), changes whose answer has not come yet,
    // and the pending read after a failed change.
    int m_changes[kKinds] = {};
    int m_inFlight[kKinds] = {};
    Resync m_resync[kKinds];
};
