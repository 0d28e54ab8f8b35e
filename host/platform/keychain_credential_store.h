#pragma once
#include "platform_services.h"

#include <memory>

// The platform's secure credential store (Secret Service, Keychain, Credential Manager)
// through QtKeychain. Each operation gets its own time-out so that a store that never
// answers cannot leave the caller waiting.
//
// An operation that timed out must not change the store later: the caller was told it failed.
// So the operations run one at a time, in the order asked; one that times out while it waits
// for its turn never starts. A write or removal reads the item first: when that read is what
// hangs, the change itself is never sent; when the change was sent and lands after its
// time-out, the item is put back as that read found it.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service, int timeoutMs = 10000);
    ~KeychainCredentialStore() override;

    void read(const QString &item, Callback done) override;
    void write(const QString &item, const QString &value, Callback done) override;
    void remove(const QString &item, Callback done) override;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};
