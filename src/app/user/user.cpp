/*
 * Implements the setters that announce changes to QML. Each passes its member, the new value and
 * the matching signal to assign(), which stays silent when the value is equal.
 */
#include "user.h"

namespace {

// Field and value must have the same type T, or the call does not compile.
template <typename T, typename Signal>
void assign(User *user, T &field, const T &value, Signal changed)
{
    // Without this test, setting an equal list again would make bindings evaluate anew.
    if (field == value)
        return;
    // Stored before the signal, so slots that read the getter see the new value.
    field = value;
    emit (user->*changed)();
}

} // namespace

// accountChanged also notifies signedIn, which is computed from the account.
void User::setAccount(const QString &account) { assign(this, m_account, account, &User::accountChanged); }
void User::setEmail(const QString &email) { assign(this, m_email, email, &User::emailChanged); }
void User::setUserId(int userId) { assign(this, m_userId, userId, &User::userIdChanged); }
void User::setNickName(const QString &nickName) { assign(this, m_nickName, nickName, &User::nickNameChanged); }
void User::setRegisterTime(const QString &time) { assign(this, m_registerTime, time, &User::registerTimeChanged); }

void User::setCollectImageList(const QVariantList &list)
{
    assign(this, m_collectImageList, list, &User::collectImageListChanged);
}

void User::setHistoryImageList(const QVariantList &list)
{
    assign(this, m_historyImageList, list, &User::historyImageListChanged);
}

void User::setHistorySearchList(const QStringList &list)
{
    assign(this, m_historySearchList, list, &User::historySearchListChanged);
}

void User::setCollectModelList(const QVariantList &list)
{
    assign(this, m_collectModelList, list, &User::collectModelListChanged);
}

void User::setCollectAlbumList(const QVariantList &list)
{
    assign(this, m_collectAlbumList, list, &User::collectAlbumListChanged);
}
