#pragma once
// The process-wide keeper of the signed-in user: the device check and update, the account
// check, the user information, the platform report, the remembered login (preference store
// for "account", "email" and "use_account"; the platform's credential store for the password),
// and the entry points to the two lists kept on this computer (held by UserHistories).
//
// Every asynchronous operation completes later on the calling thread; its callback is skipped
// when the context object given to it was destroyed first.
//
// The automatic login of the loading screen:
//
//   UserManager::instance()->loadHistories();
//   UserManager::instance()->restoreLogin(this, [](const UserManager::RestoreOutcome &o) { ... });
//
// AutoLoginStep turns the outcome into the loading screen's message and route.

#include "user.h"

#include <QJsonObject>
#include <QObject>
#include <QVariantMap>
#include <qqmlintegration.h>
#include <functional>

#include "qml_singleton.h"
#include "user_histories.h"

class QQmlEngine;

class UserManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(User *user READ user CONSTANT)

public:
    // How a restored login ended.
    enum RestoreResult {
        NotSignedIn,    // nothing remembered: nobody to sign in, nothing was asked
        SignedIn,       // the remembered login holds; the user record is filled
        DeviceChanged,  // the account's last login came from another computer
        LoginInvalid,   // the account is disabled, unknown, or its password is wrong
        UserInfoFailed, // the user information could not be fetched (already logged)
        Error           // a request failed; `error` says why
    };
    Q_ENUM(RestoreResult)

    struct RestoreOutcome {
        RestoreResult result = NotSignedIn;
        QString error;
    };

    using Done = std::function<void(bool ok, const QString &error)>;
    // ok false: the request failed and `error` says why; otherwise `value` is the answer.
    using Answer = std::function<void(bool ok, bool value, const QString &error)>;
    using Restored = std::function<void(const RestoreOutcome &outcome)>;
    // found: a password is remembered. unavailable: there is no store, or it failed to answer
    // (as opposed to having no item).
    using PasswordRead = std::function<void(bool found, const QString &password, bool unavailable)>;
    // A step run after a successful automatic login (the favourite mirrors).
    using LoginStep = std::function<void(QObject *context, Done done)>;

    // Preference-store keys of the remembered login and the local lists.
    static constexpr const char *kAccountKey = "account";
    static constexpr const char *kEmailKey = "email";
    static constexpr const char *kUseAccountKey = "use_account";
    // A random identifier for computers that give none of their own.
    static constexpr const char *kGeneratedDeviceIdKey = "generated_device_id";
    // The credential-store item of the remembered password.
    static constexpr const char *kPasswordItem = "password";

    static UserManager *instance();
    static UserManager *create(QQmlEngine *, QJSEngine *) { return cppOwned(instance()); }

    User *user() const { return m_user; }

    // 64 lowercase hex digits: SHA-256 of the platform's machine identifier, or of an
    // identifier generated once and kept in the preference store where the platform has none.
    static QString deviceIdentifier();
    // "linux", "macos" or "windows": the platform this build runs on.
    static QString platformName();
    // The installed application's version.
    static QString appVersion();

    // "/CheckUDID": value true when the account's last login came from another device.
    void checkUDID(QObject *context, Answer done);
    // "/UpdateUDID": records this device as the account's last one.
    void updateUDID(QObject *context, Done done);
    // "/UserLoginCheck" with the user's account, e-mail and password: value true when the
    // remembered account may log in.
    void checkAccountValid(QObject *context, Answer done);
    // "/UserAllInfo" for the remembered account; true when the information was copied into
    // the user record. Every failure is logged; fields copied before it keep their values.
    void getUserInfo(QObject *context, std::function<void(bool ok)> done);
    // "/PlatformInfo": this platform's name and the installed version.
    void updatePlatform(QObject *context, Done done);

    // The decision of the account check on the decrypted "/UserLoginCheck" payload. False with
    // the reason in *error when one of the three truth values is missing or not true/false.
    static bool accountValid(const QJsonObject &check, bool *valid, QString *error);
    // Copies the decrypted "/UserAllInfo" payload into `user` in the order UserID, Email,
    // NickName, RegisterTime, then checks HeadImageUrl; stops at the first missing or wrongly
    // typed key (false, reason in *error), leaving the keys copied before it in place.
    static bool applyUserInfo(User *user, const QJsonObject &info, QString *error);

    // The whole automatic login: the remembered account (empty: NotSignedIn), the device check,
    // the remembered password, the account check, the user information, the platform report
    // and then the favourite loader, if one is set.
    void restoreLogin(QObject *context, Restored done);
    // The favourite mirrors are loaded by this step at the end of a successful automatic
    // login; until one is set, nothing is loaded there.
    void setFavouritesLoader(LoginStep loader) { m_favouritesLoader = std::move(loader); }

    // The local lists, kept by UserHistories (see there for storage and limits).
    Q_INVOKABLE void loadHistoryImage();
    Q_INVOKABLE void loadHistorySearch();
    // Both lists, in that order (step 6 of the loading screen).
    Q_INVOKABLE void loadHistories();
    // Puts the album at the front of the browsing history, once; keeps at most 301 entries.
    Q_INVOKABLE void addHistoryImage(const QVariantMap &entry);
    // Puts the text at the front of the search history, once; keeps at most 301 entries.
    Q_INVOKABLE void addHistorySearch(const QString &text);
    Q_INVOKABLE void clearHistorySearch();

    // The remembered login.
    static QString rememberedAccount();
    static QString rememberedEmail();
    static bool rememberedUseAccount();
    // Stores "account", "email" and "use_account" (never the password).
    static void rememberLogin(const QString &account, const QString &email, bool useAccount);
    // Stores the password in the credential store; without a store nothing is remembered and
    // the failure is logged. done(ok, error) runs once the store has answered.
    void rememberPassword(QObject *context, const QString &password, Done done);
    // Reads the remembered password.
    void readRememberedPassword(QObject *context, PasswordRead done);
    // Logout: "" under "account" and "email", the remembered password removed. The user record
    // in memory, "use_account" and the histories stay as they are.
    void logout(QObject *context, Done done);

    // Whether the main frame should ask the user to bind an e-mail address.
    Q_INVOKABLE bool needsEmailBinding() const;

    // Tests only: forget everything of the user record.
    void resetUser();

    // Posts `body` and decrypts the answer's "data" into a JSON object; ok false with the
    // reason when the request, the decryption or the payload's shape fails.
    using Payload = std::function<void(bool ok, const QJsonObject &data, const QString &error)>;
    static void postEncrypted(const QString &path, const QJsonObject &body, QObject *context, Payload done);

private:
    explicit UserManager(QObject *parent = nullptr);
    void loadFavourites(QObject *context, Done done);

    User *m_user;
    UserHistories m_histories{m_user};
    LoginStep m_favouritesLoader;
};
