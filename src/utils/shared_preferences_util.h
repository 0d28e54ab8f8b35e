#pragma once
// The one way the application reads and writes the key-value preference store.

#include <QString>

class PreferenceStore;

class SharedPreferencesUtil {
public:
    // Opens the store once for the process (the platform's preference store).
    static void init();
    // Tests and tools may point the application at another store.
    static void setStore(PreferenceStore *store);
    static PreferenceStore *sharedPreferences();

    static QString getString(const QString &key, const QString &defaultValue = QString());
    static void setString(const QString &key, const QString &value);
    static bool getBool(const QString &key);
    static void setBool(const QString &key, bool value);
    static bool contains(const QString &key);
    static void remove(const QString &key);
};
