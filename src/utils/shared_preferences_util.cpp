/*
 * Forwards reads and writes to one shared PreferenceStore pointer. Until init() or setStore()
 * supplies a store, reads give the default or false and writes are dropped, so callers need no
 * null check.
 */
#include "shared_preferences_util.h"

#include "log_printer.h"
#include "platform.h"

namespace {
PreferenceStore *g_store = nullptr;
// Limits the message to one per process, however many calls find no store.
bool g_missingLogged = false;

PreferenceStore *store()
{
    if (!g_store && !g_missingLogged) {
        g_missingLogged = true;
        LogPrinter::log(QStringLiteral("No preference store is available; nothing is remembered"));
    }
    return g_store;
}
} // namespace

// A store set earlier through setStore() is kept.
void SharedPreferencesUtil::init()
{
    if (!g_store)
        g_store = Platform::instance().preferenceStore();
}

// Only the pointer is kept and nothing here deletes it, so the store must outlive its use.
void SharedPreferencesUtil::setStore(PreferenceStore *s)
{
    g_store = s;
}

// May return null, and does so without logging.
PreferenceStore *SharedPreferencesUtil::sharedPreferences()
{
    return g_store;
}

QString SharedPreferencesUtil::getString(const QString &key, const QString &defaultValue)
{
    PreferenceStore *s = store();
    return s ? s->getString(key, defaultValue) : defaultValue;
}

void SharedPreferencesUtil::setString(const QString &key, const QString &value)
{
    if (PreferenceStore *s = store())
        s->setString(key, value);
}

bool SharedPreferencesUtil::getBool(const QString &key)
{
    PreferenceStore *s = store();
    return s && s->getBool(key);
}

void SharedPreferencesUtil::setBool(const QString &key, bool value)
{
    if (PreferenceStore *s = store())
        s->setBool(key, value);
}

bool SharedPreferencesUtil::contains(const QString &key)
{
    PreferenceStore *s = store();
    return s && s->contains(key);
}

void SharedPreferencesUtil::remove(const QString &key)
{
    if (PreferenceStore *s = store())
        s->remove(key);
}
