#pragma once

#include "api_types.h"

#include <QString>

#include <memory>

class ImageStore;
class ServerConfig;

// The HTTP side: the API's POST endpoints, the image GETs, injected faults, size
// limits, error answers and the request log. Listens on 127.0.0.1 only.
class HttpServer {
public:
    HttpServer(const ServerConfig &config, ImageStore &images);
    ~HttpServer();

    // Binds to the port (0: any free port) and returns the port, or -1.
    int bind(int port);
    // Serves until stop() is called.
    void run();
    // Safe to call from any thread; also cuts injected delays short.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
