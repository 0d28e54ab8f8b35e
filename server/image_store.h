#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <string>

class ServerConfig;

// Serves the image paths under /img/cover, /img/big and /img/thumb. An image is drawn
// on its first request and kept under <data>/images, so later requests read the file.
class ImageStore {
public:
    explicit ImageStore(const QString &dataDir);

    struct Result {
        int status = 200;
        QByteArray jpeg;
        QString message;
    };

    // Anything that is not exactly /img/<cover|big|thumb>/<type>/<imageId>/<cover|NNN>.jpg
    // for an album and page of the catalogue is 404; pages of restricted albums are 403
    // (their covers stay visible, as the lists show them).
    Result fetch(const std::string &path, const ServerConfig &config);

private:
    QString m_root;
    std::mutex m_renderMutex;
};
