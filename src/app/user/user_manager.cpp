#include "user_manager.h"

#include "aes_encrypt.h"
#include "build_config.h"
#include "display_text.h"
#include "http_request.h"
#include "log_printer.h"
#include "platform.h"
#include "shared_preferences_util.h"
#include "whole_number.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>
#include <cmath>
#include <limits>
#include <optional>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

CredentialStore *credentialStore()
{
    // A platform may offer no store; the null pointer is passed on, and each caller has to turn it
    // into its own failure result.
    CredentialStore *store = Platform::instance().credentialStore();
    if (!store)
        LogPrinter::log(QStringLiteral("No credential store is available: the password is not remembered"));
    return store;
}

} // namespace

UserManager *UserManager::instance()
{
    // Created on the first call and never deleted, so the pointer stays usable until the process
    // ends.
    static UserManager *manager = new UserManager;
    return manager;
}

UserManager::UserManager(QObject *parent) : QObject(parent), m_user(new User(this)) {}

// Empties the record in memory only. The stored login stays until logout clears it, and the stored
// histories come back with loadHistories.
void UserManager::resetUser()
{
    m_user->setAccount(QString());
    m_user->setEmail(QString());
    m_user->setUserId(0);
    m_user->setPassword(QString());
    m_user->setNickName(QString());
    m_user->setRegisterTime(QString());
    m_user->setCollectImageList({});
    m_user->setHistoryImageList({});
    m_user->setHistorySearchList({});
    m_user->setCollectModelList({});
    m_user->setCollectAlbumList({});
}

// ---------------------------------------------------------------------------------------------
// Device and platform

QString UserManager::deviceIdentifier()
{
    QByteArray machine;
    if (DeviceIdentifier *device = Platform::instance().deviceIdentifier())
        machine = device->machineId();
    // Covers both a platform without a device object and one that returns an empty id. The
    // generated UUID is stored, so later runs send the same identifier to the server instead of
    // appearing as another computer each time.
    if (machine.isEmpty()) {
        QString generated = SharedPreferencesUtil::getString(key(kGeneratedDeviceIdKey));
        if (generated.isEmpty()) {
            generated = QUuid::createUuid().toString(QUuid::WithoutBraces);
            SharedPreferencesUtil::setString(key(kGeneratedDeviceIdKey), generated);
            LogPrinter::log(QStringLiteral("This computer gives no machine identifier; a generated one is used"));
        }
        machine = generated.toUtf8();
    }
    // Hashing gives both sources one form, 64 hexadecimal digits, and keeps the raw machine id out
    // of the requests.
    return QString::fromLatin1(QCryptographicHash::hash(machine, QCryptographicHash::Sha256).toHex());
}

// Chosen when the program is built; a target that is neither macOS nor Windows reports "linux".
QString UserManager::platformName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

// The packaged version wins; the built-in constant stands in when there is no package information
// or its version is empty.
QString UserManager::appVersion()
{
    if (PackageInfo *package = Platform::instance().packageInfo()) {
        const QString version = package->version();
        if (!version.isEmpty())
            return version;
    }
    return QString::fromUtf8(BuildConfig::version);
}

// ---------------------------------------------------------------------------------------------
// Server operations

void UserManager::postEncrypted(const QString &path, const QJsonObject &body, QObject *context, Payload done)
{
    // The answer passes four gates: the request succeeded, "data" is a text, it decrypts to JSON,
    // and that JSON is an object. The first one that fails calls done with an empty object and the
    // reason, so done runs once per answer and callers may read the object only when ok is true.
    HttpRequest::instance()->post(path, body, context, [path, done](const HttpResult &result) {
        if (!result.ok) {
            done(false, {}, result.error);
            return;
        }
        const QJsonValue data = result.answer.value(QStringLiteral("data"));
        if (!data.isString()) {
            done(false, {}, QStringLiteral("%1: the answer has no encrypted \"data\"").arg(path));
            return;
        }
        QString error;
        const std::optional<QJsonValue> plain = AesEncrypt::decryptJson(data.toString(), &error);
        if (!plain) {
            done(false, {}, QStringLiteral("%1: %2").arg(path, error));
            return;
        }
        if (!plain->isObject()) {
            done(false, {}, QStringLiteral("%1: \"data\" is not an object").arg(path));
            return;
        }
        done(true, plain->toObject(), QString());
    });
}

// The second argument of done tells whether the device differs, and means something only when the
// first is true.
void UserManager::checkUDID(QObject *context, Answer done)
{
    const QJsonObject body{{"account", m_user->account()}, {"udid", deviceIdentifier()}};
    HttpRequest::instance()->post(QStringLiteral("/CheckUDID"), body, context, [done](const HttpResult &result) {
        if (!result.ok) {
            done(false, false, result.error);
            return;
        }
        const QJsonValue different = result.answer.value(QStringLiteral("last_device_different"));
        // toBool() on a missing field would give false, which reads as "same device", so anything
        // but a real true or false is reported as a failure.
        if (!different.isBool()) {
            done(false, false, QStringLiteral("/CheckUDID: the answer has no \"last_device_different\""));
            return;
        }
        done(true, different.toBool(), QString());
    });
}

// Not part of restoreLogin, which stops at a changed device and leaves it to the caller to
// register this one.
void UserManager::updateUDID(QObject *context, Done done)
{
    const QJsonObject body{{"account", m_user->account()}, {"udid", deviceIdentifier()}};
    HttpRequest::instance()->post(QStringLiteral("/UpdateUDID"), body, context,
                                  [done](const HttpResult &result) { done(result.ok, result.error); });
}

// The return value says whether the answer could be read, *valid what it says. AccountForbidden
// false, UserExist true and PasswordCorrect false return true with *valid false; a missing field
// returns false and leaves *valid untouched.
bool UserManager::accountValid(const QJsonObject &check, bool *valid, QString *error)
{
    // All three are checked before any is used, because a missing "AccountForbidden" would
    // otherwise count as not forbidden.
    for (const char *name : {"AccountForbidden", "UserExist", "PasswordCorrect"}) {
        if (!check.value(QLatin1String(name)).isBool()) {
            if (error)
                *error = QStringLiteral("/UserLoginCheck: \"%1\" is missing or not true/false").arg(QLatin1String(name));
            return false;
        }
    }
    const bool forbidden = check.value(QStringLiteral("AccountForbidden")).toBool();
    const bool exists = check.value(QStringLiteral("UserExist")).toBool();
    *valid = !forbidden && exists && check.value(QStringLiteral("PasswordCorrect")).toBool();
    return true;
}

// Sends the password held in the record, so the record has to be filled first, as restoreLogin
// does. A rejected login arrives as ok true with valid false; ok false means that no verdict was
// obtained.
void UserManager::checkAccountValid(QObject *context, Answer done)
{
    const QJsonObject body{{"account", m_user->account()},
                           {"email", m_user->email()},
                           {"password", m_user->password()}};
    postEncrypted(QStringLiteral("/UserLoginCheck"), body, context,
                  [done](bool ok, const QJsonObject &data, const QString &error) {
                      if (!ok) {
                          done(false, false, error);
                          return;
                      }
                      bool valid = false;
                      QString why;
                      if (!accountValid(data, &valid, &why)) {
                          done(false, false, why);
                          return;
                      }
                      done(true, valid, QString());
                  });
}

bool UserManager::applyUserInfo(User *user, const QJsonObject &info, QString *error)
{
    auto fail = [error](const char *name, const char *kind) {
        if (error)
            *error = QStringLiteral("/UserAllInfo: \"%1\" is missing or not %2").arg(QLatin1String(name), QLatin1String(kind));
        return false;
    };
    const std::optional<qint64> userId = wholeNumber(info.value(QStringLiteral("UserID")).toVariant());
    if (!info.value(QStringLiteral("UserID")).isDouble() || !userId || *userId < std::numeric_limits<int>::min()
        || *userId > std::numeric_limits<int>::max())
        return fail("UserID", "an integer");
    user->setUserId(static_cast<int>(*userId));
    const QJsonValue email = info.value(QStringLiteral("Email"));
    if (!email.isString())
        return fail("Email", "a text");
    user->setEmail(email.toString());
    const QJsonValue nickName = info.value(QStringLiteral("NickName"));
    if (!nickName.isString())
        return fail("NickName", "a text");
    user->setNickName(DisplayText::bounded(nickName.toString(), DisplayText::kNameChars));
    const QJsonValue registerTime = info.value(QStringLiteral("RegisterTime"));
    if (!registerTime.isString())
        return fail("RegisterTime", "a text");
    user->setRegisterTime(DisplayText::bounded(registerTime.toString(), DisplayText::kNameChars));
    if (!info.value(QStringLiteral("HeadImageUrl")).isString())
        return fail("HeadImageUrl", "a text");
    return true;
}

// Takes the account from the preference store and overwrites the one in the record, so after a
// fresh login rememberLogin has to run before this. The reason for a failure goes to the log only;
// done receives just the flag.
void UserManager::getUserInfo(QObject *context, std::function<void(bool)> done)
{
    m_user->setAccount(rememberedAccount());
    const QJsonObject body{{"account", m_user->account()}};
    // The answer comes later, so the record is held through a QPointer and checked before it is
    // written.
    QPointer<User> user = m_user;
    postEncrypted(QStringLiteral("/UserAllInfo"), body, context,
                  [user, done](bool ok, const QJsonObject &data, const QString &error) {
                      if (!ok) {
                          LogPrinter::log(QStringLiteral("Fetching the user information failed: %1").arg(error));
                          done(false);
                          return;
                      }
                      QString why;
                      if (!user || !applyUserInfo(user, data, &why)) {
                          LogPrinter::log(QStringLiteral("Fetching the user information failed: %1").arg(why));
                          done(false);
                          return;
                      }
                      done(true);
                  });
}

void UserManager::updatePlatform(QObject *context, Done done)
{
    const QJsonObject body{{"account", m_user->account()}, {"platform", platformName()}, {"version", appVersion()}};
    HttpRequest::instance()->post(QStringLiteral("/PlatformInfo"), body, context,
                                  [done](const HttpResult &result) { done(result.ok, result.error); });
}

// ---------------------------------------------------------------------------------------------
// Automatic login

void UserManager::restoreLogin(QObject *context, Restored done)
{
    // Every exit goes through finish, which drops the outcome when the context has been destroyed
    // in the meantime.
    QPointer<QObject> guard = context;
    auto finish = [guard, done](RestoreResult result, const QString &error = QString()) {
        if (guard)
            done(RestoreOutcome{result, error});
    };

    m_user->setAccount(rememberedAccount());
    // With no account remembered nothing is sent, and done runs before restoreLogin returns;
    // callers must be ready for that.
    if (m_user->account().isEmpty()) {
        finish(NotSignedIn);
        return;
    }
    // The device check comes first, so on a changed device the stored password is neither read nor
    // sent.
    checkUDID(context, [this, context, finish](bool ok, bool different, const QString &error) {
        if (!ok)
            return finish(Error, error);
        if (different)
            return finish(DeviceChanged);
        readRememberedPassword(context, [this, context, finish](bool found, const QString &password, bool unavailable) {
            // Without a store (or when it fails) nothing was remembered: the password of this
            // run's own login, if any, stays in place.
            if (!unavailable)
                m_user->setPassword(found ? password : QString());
            // Runs after setPassword, because checkAccountValid builds its body from the record.
            checkAccountValid(context, [this, context, finish](bool ok, bool valid, const QString &error) {
                if (!ok)
                    return finish(Error, error);
                if (!valid)
                    return finish(LoginInvalid);
                // This step passes on no error text, so its failure has a result of its own,
                // UserInfoFailed, with an empty error.
                getUserInfo(context, [this, context, finish](bool ok) {
                    if (!ok)
                        return finish(UserInfoFailed);
                    updatePlatform(context, [this, context, finish](bool ok, const QString &error) {
                        if (!ok)
                            return finish(Error, error);
                        // SignedIn is reported only after the loader has answered, so a loader
                        // that reports failure turns the whole login into Error.
                        loadFavourites(context, [finish](bool ok, const QString &error) {
                            if (!ok)
                                return finish(Error, error);
                            finish(SignedIn);
                        });
                    });
                });
            });
        });
    });
}

void UserManager::loadFavourites(QObject *context, Done done)
{
    // The favourite images, models and albums arrive with the favourites feature, which sets
    // the loader; until then there is nothing to load.
    if (!m_favouritesLoader) {
        done(true, QString());
        return;
    }
    // From here the loader is responsible for calling done; restoreLogin does not finish until it
    // does.
    m_favouritesLoader(context, std::move(done));
}

// ---------------------------------------------------------------------------------------------
// Local lists

void UserManager::loadHistoryImage()
{
    m_histories.loadImages();
}

void UserManager::loadHistorySearch()
{
    m_histories.loadSearches();
}

// restoreLogin does not call this, since the histories do not depend on who is signed in. It is
// also the way to refill the lists after resetUser.
void UserManager::loadHistories()
{
    loadHistoryImage();
    loadHistorySearch();
}

void UserManager::addHistoryImage(const QVariantMap &entry)
{
    m_histories.addImage(entry);
}

void UserManager::addHistorySearch(const QString &text)
{
    m_histories.addSearch(text);
}

void UserManager::clearHistorySearch()
{
    m_histories.clearSearches();
}

// ---------------------------------------------------------------------------------------------
// Remembered login

QString UserManager::rememberedAccount()
{
    return SharedPreferencesUtil::getString(key(kAccountKey), QString());
}

QString UserManager::rememberedEmail()
{
    return SharedPreferencesUtil::getString(key(kEmailKey), QString());
}

bool UserManager::rememberedUseAccount()
{
    return SharedPreferencesUtil::getBool(key(kUseAccountKey));
}

// Leaves the password out; that goes through rememberPassword into the credential store.
void UserManager::rememberLogin(const QString &account, const QString &email, bool useAccount)
{
    SharedPreferencesUtil::setString(key(kAccountKey), account);
    SharedPreferencesUtil::setString(key(kEmailKey), email);
    SharedPreferencesUtil::setBool(key(kUseAccountKey), useAccount);
}

// Without a store, done is called before this method returns. With one, a failure is logged even
// when the context is gone, and only the callback is skipped.
void UserManager::rememberPassword(QObject *context, const QString &password, Done done)
{
    CredentialStore *store = credentialStore();
    if (!store) {
        done(false, QStringLiteral("no credential store"));
        return;
    }
    QPointer<QObject> guard = context;
    store->write(key(kPasswordItem), password, [guard, done](const CredentialStore::Result &result) {
        if (!result.ok)
            LogPrinter::log(QStringLiteral("The password could not be remembered: %1").arg(result.error));
        if (guard)
            done(result.ok, result.error);
    });
}

// Reports three cases through done: found (true, password, false), nothing stored (false, empty,
// false) and store missing or failing (false, empty, true). restoreLogin depends on the last two
// being distinct: it clears the record's password for the second and keeps it for the third.
void UserManager::readRememberedPassword(QObject *context, PasswordRead done)
{
    CredentialStore *store = credentialStore();
    if (!store) {
        done(false, QString(), true);
        return;
    }
    QPointer<QObject> guard = context;
    store->read(key(kPasswordItem), [guard, done](const CredentialStore::Result &result) {
        // notFound is an ordinary answer, so it is neither logged nor counted as unavailable.
        const bool unavailable = !result.ok && !result.notFound;
        if (unavailable)
            LogPrinter::log(QStringLiteral("The remembered password could not be read: %1").arg(result.error));
        if (guard)
            done(result.ok, result.ok ? result.value : QString(), unavailable);
    });
}

// Clears what is remembered, not the record in memory, which is the work of resetUser.
void UserManager::logout(QObject *context, Done done)
{
    // The account is blanked before the credential store is touched, so the next restoreLogin ends
    // with NotSignedIn even when removing the password fails. A false result therefore concerns
    // the password alone.
    SharedPreferencesUtil::setString(key(kAccountKey), QString());
    SharedPreferencesUtil::setString(key(kEmailKey), QString());
    CredentialStore *store = credentialStore();
    if (!store) {
        done(false, QStringLiteral("no credential store"));
        return;
    }
    QPointer<QObject> guard = context;
    store->remove(key(kPasswordItem), [guard, done](const CredentialStore::Result &result) {
        if (!result.ok)
            LogPrinter::log(QStringLiteral("The remembered password could not be removed: %1").arg(result.error));
        if (guard)
            done(result.ok, result.error);
    });
}

// Meaningful once getUserInfo has filled in the email; before that, an account with its email not
// yet fetched also gives true.
bool UserManager::needsEmailBinding() const
{
    return !m_user->account().isEmpty() && m_user->email().isEmpty();
}
