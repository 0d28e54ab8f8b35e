#include "user_favourites.h"

#include "aes_encrypt.h"
#include "display_text.h"
#include "http_request.h"
#include "log_printer.h"
#include "user.h"
#include "user_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// Reads a whole number from the forms an id can take in an entry: 42, 42.0 and "42" all give 42,
// while 42.5, "abc" and a missing value give nothing.
std::optional<qint64> integerOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Below 2^53 a double holds every integer exactly; beyond it neighbouring integers merge
        // and one id could turn into another. NaN and infinity are refused as well.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return qint64(d);
        return std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Stricter than integerOf(): the text "42" is refused, since entries read from the server must
// carry real JSON numbers.
bool isJsonInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::floor(d) == d && std::fabs(d) < 9007199254740992.0;
}

// One JSON value as compact text: numbers that are whole are written without a fraction.
QByteArray jsonText(const QVariant &value)
{
    // A text of digits stays a text: 5 and 5.0 become 5, but "5" keeps its quotes.
    if (const std::optional<qint64> n = integerOf(value); n && value.typeId() != QMetaType::QString)
        return QByteArray::number(*n);
    // QJsonDocument takes only an array or an object at the top level, so a single value has to be
    // wrapped in an array first.
    const QByteArray array = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2); // strip "[" and "]"
}

// {"k1":v1,"k2":v2,...} in the given key order; a missing value is written as its default.
QByteArray orderedObject(const QVariantMap &entry, const QList<QPair<QString, bool>> &keys)
{
    // Written by hand because QJsonObject would sort the keys. For an image entry with only type 3
    // and title "a" the result is {"type":3,"title":"a","coverUrl":"","imageId":0}.
    QByteArray out("{");
    bool first = true;
    for (const auto &[key, integer] : keys) {
        if (!first)
            out += ',';
        first = false;
        out += jsonText(key) + ':';
        const QVariant value = entry.value(key);
        // The flag in keys decides the form, not the value: an integer key given as "7" is written
        // as 7, a text key given as 7 is written as "7".
        if (integer)
            out += QByteArray::number(integerOf(value).value_or(0));
        else
            out += jsonText(value.isValid() ? value.toString() : QString());
    }
    out += '}';
    return out;
}

QVariantList withoutFirst(QVariantList list, int index)
{
    list.removeAt(index);
    return list;
}

} // namespace

UserFavourites *UserFavourites::instance()
{
    // Created on the first call and never deleted, so timers and request callbacks that hold it
    // stay valid.
    static UserFavourites *favourites = new UserFavourites;
    return favourites;
}

UserFavourites::UserFavourites(QObject *parent) : QObject(parent)
{
    registerLoginStep();
    for (int k = 0; k < kKinds; ++k) {
        m_resync[k].timer.setSingleShot(true);
        connect(&m_resync[k].timer, &QTimer::timeout, this, [this, k] { resync(Kind(k)); });
    }
}

bool UserFavourites::resyncPending() const
{
    for (const Resync &r : m_resync) {
        // The single-shot timer is inactive while its read runs; the reading flag covers that gap.
        if (r.timer.isActive() || r.reading)
            return true;
    }
    return false;
}

void UserFavourites::scheduleResync(Kind kind, ResyncCause cause)
{
    Resync &r = m_resync[int(kind)];
    if (!user()->signedIn())
        return;
    // The pause reached for a former user does not carry over to the next one.
    if (r.userId != user()->userId()) {
        r.userId = user()->userId();
        r.delayMs = kResyncFirstDelayMs;
    }
    // After a failed change the read waits the first pause from now: a read planned earlier
    // could come before the server has carried out this change.
    if (cause == ResyncCause::FailedChange) {
        r.delayMs = kResyncFirstDelayMs;
        r.timer.start(r.delayMs);
    } else if (!r.timer.isActive()) {
        // A read already planned keeps its time; restarting the timer with each failed read would
        // push it back.
        r.timer.start(r.delayMs);
    }
}

void UserFavourites::resync(Kind kind)
{
    Resync &r = m_resync[int(kind)];
    if (!user()->signedIn() || user()->userId() != r.userId)
        return; // another user's mirror, or none: nothing of the old one is left to mend
    r.reading = true;
    load(kind, this, [this, kind](bool ok) {
        Resync &again = m_resync[int(kind)];
        again.reading = false;
        if (ok) {
            again.delayMs = kResyncFirstDelayMs;
            return;
        }
        // The pause doubles from the first delay up to the longest: d, 2d, 4d and so on. If load()
        // has already planned a read because the mirror changed, the call below finds the timer
        // running and that read keeps its shorter pause.
        again.delayMs = std::min(again.delayMs * 2, kResyncLongestDelayMs);
        scheduleResync(kind, ResyncCause::FailedRead);
    });
}

// The automatic login loads the mirrors as its last step from the very first run on.
static void registerFavouritesAtStart()
{
    UserFavourites::instance();
}
Q_COREAPP_STARTUP_FUNCTION(registerFavouritesAtStart)

User *UserFavourites::user() const
{
    return UserManager::instance()->user();
}

QByteArray UserFavourites::imageCollectText(const QVariantMap &entry)
{
    return orderedObject(entry, {{"type", true}, {"title", false}, {"coverUrl", false}, {"imageId", true}});
}

QByteArray UserFavourites::modelCollectText(const QVariantMap &entry)
{
    return orderedObject(entry, {{"id", true}, {"name", false}, {"headImageUrl", false}});
}

void UserFavourites::post(Kind kind, const QString &path, const QString &itemId, const QString &collect,
                          QObject *context, Result done)
{
    // The body's key order is irrelevant; "user_id" must be a JSON integer.
    // The mirror has already changed, so the request belongs to this keeper and outlives the
    // screen that asked: a screen closed at once must not leave mirror and server apart. Only
    // the answer to the screen is dropped when the screen is gone.
    const QJsonObject body{{"user_id", user()->userId()}, {"item_id", itemId}, {"collect", collect}};
    const QPointer<QObject> caller(context);
    // A null QPointer alone could mean a caller that has gone or none at all. This flag tells them
    // apart, so a call without context still gets its answer.
    const bool hasCaller = context != nullptr;
    // Only ever raised, so load() can tell by comparing two readings that a change was made in
    // between.
    ++m_changes[int(kind)];
    // Raised here and lowered in the answer handler, on failure too; otherwise load() would
    // discard every later read of this kind.
    ++m_inFlight[int(kind)];
    HttpRequest::instance()->post(path, body, this, [this, kind, path, done, caller, hasCaller](const HttpResult &result) {
        --m_inFlight[int(kind)];
        if (!result.ok) {
            LogPrinter::log(QStringLiteral("%1 failed: %2").arg(path, result.error));
            scheduleResync(kind, ResyncCause::FailedChange);
        }
        if (done && (!hasCaller || caller))
            done(result.ok);
    });
}

// Adds `entry` at the front of a mirror after trimming it to the limit.
static QVariantList prepended(QVariantList list, const QVariantMap &entry)
{
    if (list.size() > UserFavourites::kMirrorLimit)
        list.removeLast();
    list.prepend(entry);
    return list;
}

// ---------------------------------------------------------------------------------------------
// Albums

static int findImage(const QVariantList &list, int type, int imageId)
{
    for (int i = 0; i < list.size(); ++i) {
        const QVariantMap m = list.at(i).toMap();
        // An entry whose number is missing or unreadable gives an empty optional, which equals no
        // number, so it is never found.
        if (integerOf(m.value("type")) == qint64(type) && integerOf(m.value("imageId")) == qint64(imageId))
            return i;
    }
    return -1;
}

bool UserFavourites::isCollectImage(int type, int imageId) const
{
    return findImage(user()->collectImageList(), type, imageId) >= 0;
}

void UserFavourites::addCollectImage(const QVariantMap &entry, QObject *context, Result done)
{
    // The mirror comes first, so that isCollectImage() can answer from it without waiting for the
    // server.
    user()->setCollectImageList(prepended(user()->collectImageList(), entry));
    // Type 6 and image 42 give "6_42"; cancelCollectImage() builds the same form, so both name the
    // same item to the server.
    const QString itemId = QStringLiteral("%1_%2")
                               .arg(integerOf(entry.value("type")).value_or(0))
                               .arg(integerOf(entry.value("imageId")).value_or(0));
    post(Kind::Image, QStringLiteral("/AddCollectImage"), itemId, QString::fromUtf8(imageCollectText(entry)), context,
         std::move(done));
}

void UserFavourites::cancelCollectImage(int type, int imageId, QObject *context, Result done)
{
    const QVariantList list = user()->collectImageList();
    const int index = findImage(list, type, imageId);
    // Nothing is sent for an image that is not in the mirror. The answer is queued, so done runs
    // after this method has returned, and not at all if context is deleted first.
    if (index < 0) {
        if (done)
            QMetaObject::invokeMethod(context ? context : this, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    user()->setCollectImageList(withoutFirst(list, index));
    post(Kind::Image, QStringLiteral("/CancelCollectImage"), QStringLiteral("%1_%2").arg(type).arg(imageId), QString(), context,
         std::move(done));
}

void UserFavourites::getCollectImageIdData(QObject *context, Result done)
{
    load(Kind::Image, context, std::move(done));
}

// ---------------------------------------------------------------------------------------------
// Models

static int findModel(const QVariantList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).toMap().value("name").toString() == name)
            return i;
    }
    return -1;
}

bool UserFavourites::isCollectModel(const QString &name) const
{
    return findModel(user()->collectModelList(), name) >= 0;
}

void UserFavourites::addCollectModel(const QVariantMap &entry, QObject *context, Result done)
{
    user()->setCollectModelList(prepended(user()->collectModelList(), entry));
    post(Kind::Model, QStringLiteral("/AddCollectName"), QString::number(integerOf(entry.value("id")).value_or(0)),
         QString::fromUtf8(modelCollectText(entry)), context, std::move(done));
}

void UserFavourites::cancelCollectModel(const QString &name, QObject *context, Result done)
{
    const QVariantList list = user()->collectModelList();
    const int index = findModel(list, name);
    if (index < 0) {
        if (done)
            QMetaObject::invokeMethod(context ? context : this, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    // Taken before the entry leaves the mirror, because the caller gives only the name and the
    // request needs the id.
    const qint64 id = integerOf(list.at(index).toMap().value("id")).value_or(0);
    user()->setCollectModelList(withoutFirst(list, index));
    post(Kind::Model, QStringLiteral("/CancelCollectName"), QString::number(id), QString(), context, std::move(done));
}

void UserFavourites::getCollectNameData(QObject *context, Result done)
{
    load(Kind::Model, context, std::move(done));
}

// ---------------------------------------------------------------------------------------------
// Categories

static int findAlbum(const QVariantList &list, int type)
{
    for (int i = 0; i < list.size(); ++i) {
        if (integerOf(list.at(i).toMap().value("type")) == qint64(type))
            return i;
    }
    return -1;
}

bool UserFavourites::isCollectAlbum(int type) const
{
    return findAlbum(user()->collectAlbumList(), type) >= 0;
}

void UserFavourites::addCollectAlbum(const QVariantMap &entry, QObject *context, Result done)
{
    user()->setCollectAlbumList(prepended(user()->collectAlbumList(), entry));
    // Here the collect text is the bare name, not JSON as for images and models.
    post(Kind::Album, QStringLiteral("/AddCollectAlbum"), QString::number(integerOf(entry.value("type")).value_or(0)),
         entry.value("type_name").toString(), context, std::move(done));
}

void UserFavourites::cancelCollectAlbum(int type, QObject *context, Result done)
{
    const QVariantList list = user()->collectAlbumList();
    const int index = findAlbum(list, type);
    if (index < 0) {
        if (done)
            QMetaObject::invokeMethod(context ? context : this, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    user()->setCollectAlbumList(withoutFirst(list, index));
    post(Kind::Album, QStringLiteral("/CancelCollectAlbum"), QString::number(type), QString(), context, std::move(done));
}

void UserFavourites::getCollectAlbumData(QObject *context, Result done)
{
    load(Kind::Album, context, std::move(done));
}

// ---------------------------------------------------------------------------------------------
// Loads

void UserFavourites::load(Kind kind, QObject *context, Result done)
{
    QObject *owner = context ? context : this;
    if (!user()->signedIn()) {
        if (done)
            QMetaObject::invokeMethod(owner, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    const QString path = kind == Kind::Image   ? QStringLiteral("/GetUserCollectImageIdList")
                         : kind == Kind::Model ? QStringLiteral("/GetUserCollectNameInfo")
                                               : QStringLiteral("/GetUserCollectAlbumInfo");
    const QJsonObject body{{"user_id", user()->userId()}};
    const int changesAtSend = m_changes[int(kind)];
    HttpRequest::instance()->post(path, body, owner, [this, kind, path, done, changesAtSend](const HttpResult &result) {
        auto fail = [&](const QString &why) {
            LogPrinter::log(QStringLiteral("%1 failed: %2").arg(path, why));
            if (done)
                done(false);
        };
        if (!result.ok)
            return fail(result.error);
        const QJsonValue data = result.answer.value(QStringLiteral("data"));
        if (!data.isString())
            return fail(QStringLiteral("the answer has no encrypted \"data\""));
        QString error;
        const std::optional<QJsonValue> text = AesEncrypt::decryptJson(data.toString(), &error);
        if (!text)
            return fail(error);
        if (!text->isString())
            return fail(QStringLiteral("\"data\" is not a JSON text"));
        const std::optional<QJsonValue> array = AesEncrypt::parseJsonValue(text->toString(), &error);
        if (!array)
            return fail(error);
        if (!array->isArray())
            return fail(QStringLiteral("\"data\" does not hold an array"));

        QVariantList list;
        for (const QJsonValue &value : array->toArray()) {
            const QJsonObject entry = value.toObject();
            bool good = value.isObject();
            if (good && kind == Kind::Image)
                good = isJsonInteger(entry.value("type")) && isJsonInteger(entry.value("imageId"));
            else if (good && kind == Kind::Model)
                good = isJsonInteger(entry.value("id")) && entry.value("name").isString()
                       && entry.value("headImageUrl").isString();
            else if (good)
                good = isJsonInteger(entry.value("type")) && entry.value("type_name").isString();
            if (!good)
                return fail(QStringLiteral("an entry lacks its keys or has values of another type"));
            QVariantMap shown = entry.toVariantMap();
            for (const char *key : {"title", "name", "type_name"}) {
                const QVariant text = shown.value(QLatin1String(key));
                if (text.typeId() == QMetaType::QString)
                    shown.insert(QLatin1String(key), DisplayText::bounded(text.toString(), DisplayText::kNameChars));
            }
            list.append(shown);
        }
        // The answer is older than a change made since: it would undo that change here.
        if (changesAtSend != m_changes[int(kind)] || m_inFlight[int(kind)] > 0) {
            scheduleResync(kind, ResyncCause::FailedRead);
            return fail(QStringLiteral("the mirror changed while it was read; it is read again"));
        }
        if (kind == Kind::Image)
            user()->setCollectImageList(list);
        else if (kind == Kind::Model)
            user()->setCollectModelList(list);
        else
            user()->setCollectAlbumList(list);
        if (done)
            done(true);
    });
}

// Reads one mirror after the other: images, models, categories. Each step ignores the result of
// the one before, so a failed read does not stop the rest, and done is called after the last has
// ended.
void UserFavourites::loadAll(QObject *context, std::function<void()> done)
{
    getCollectImageIdData(context, [this, context, done](bool) {
        getCollectNameData(context, [this, context, done](bool) {
            getCollectAlbumData(context, [done](bool) {
                if (done)
                    done();
            });
        });
    });
}

void UserFavourites::registerLoginStep()
{
    UserManager::instance()->setFavouritesLoader([this](QObject *context, UserManager::Done done) {
        loadAll(context, [done] {
            // Reports success whatever the loads returned, so a mirror that could not be read is
            // not passed on as a failed login step.
            if (done)
                done(true, QString());
        });
    });
}
