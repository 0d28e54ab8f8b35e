#pragma once
// The remembered password as the credential store holds it, read and written through
// UserManager and waited for (15 s).

#include <QString>

// The stored password, "<none>" when nothing is stored, "<no answer>" when the store is silent.
QString storedPassword();
// True once the store has taken `password`; otherwise false with the reason in *error.
bool storePassword(const QString &password, QString *error = nullptr);
