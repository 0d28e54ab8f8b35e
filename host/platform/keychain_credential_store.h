#pragma once
#include "platform_services.h"

// The platform's secure credential store (Secret Service, Keychain, Credential Manager)
// through QtKeychain. Each operation gets its own time-out so that a store that never
// answers cannot leave the caller waiting.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service, int timeoutMs = 10000);

    void read(const QString &item, Callback done) override;
    void write(const QString &item, const QString &value, Callback done) override;
    void remove(const QString &item, Callback done) override;

private:
    QString m_service;
    int m_timeoutMs;
};
