#pragma once

#include "api_types.h"

#include <QString>

#include <string>

// Turns one API request (its path and body) into the answer's status and JSON text:
// reads the body as a JSON object, finds the endpoint, runs it and turns a refused
// request into its error answer. It knows nothing of connections, so the HTTP server
// and the fuzz targets run exactly the same code.
class ApiDispatcher {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };

    // Every endpoint of every area of the API.
    ApiDispatcher();

    // address: the caller's IP address (sessions are kept per address); baseUrl: this
    // server's own address; badCipher: the "bad_cipher" fault spoils encrypted members.
    // Exceptions other than a refused request (a database failure) reach the caller.
    Answer dispatch(const std::string &path, const std::string &body, const QString &address,
                    const QString &baseUrl, const ServerConfig &config, bool badCipher) const;

    // {"code": status, "error": message}, the body of every error answer.
    static std::string errorBody(int status, const QString &message);

private:
    RouteTable m_routes;
};
