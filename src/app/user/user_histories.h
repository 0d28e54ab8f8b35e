#pragma once
// The two lists kept on this computer, whoever is signed in: the browsing history (albums the
// viewers opened) and the search history (texts searched). They live in the User record for the
// screens to read and are stored in the preference store as compact JSON arrays under
// "HistoryImage" and "HistorySearch", most recent first.
//
// A stored text that is not a JSON array is kept under "<key>.unreadable", logged, and the list
// starts empty; browsing entries without integer "type" and "imageId" are dropped. An addition
// puts its entry at the front once; a list holding more than kLimit entries first loses its
// last one, so a list stops growing at kLimit + 1.

#include <QStringList>
#include <QVariantMap>

class User;

class UserHistories
{
public:
    static constexpr const char *kImageKey = "HistoryImage";
    static constexpr const char *kSearchKey = "HistorySearch";
    static constexpr const char *kImageBackupKey = "HistoryImage.unreadable";
    static constexpr const char *kSearchBackupKey = "HistorySearch.unreadable";
    static constexpr int kLimit = 300;

    explicit UserHistories(User *user) : m_user(user) {}

    void loadImages();
    void loadSearches();
    void addImage(const QVariantMap &entry);
    void addSearch(const QString &text);
    void clearSearches();

private:
    void storeImages();
    void storeSearches();

    User *m_user;
};
