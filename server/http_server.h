#pragma once

#include "api_types.h"

#include <QString>

#include <memory>
#include <string>

class ImageStore;
class ServerConfig;

// The HTTP side: the API's POST endpoints, the image GETs, injected faults, size
// limits, error answers and the request log. Connections are read and written by
// HttpConnections (deadlines, connection and size limits); each complete request is
// parsed and routed by cpp-httplib on a worker thread.
class HttpServer {
public:
    HttpServer(const ServerConfig &config, ImageStore &images);
    ~HttpServer();

    // Binds to host (a numeric address) and port (0: any free port) and returns the
    // port, or -1.
    int bind(const std::string &host, int port);
    // Serves until stop() is called.
    void run();
    // Safe to call from any thread; also cuts injected delays short.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
