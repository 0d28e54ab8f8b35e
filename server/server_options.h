#pragma once

#include <optional>
#include <string>

// Command-line options of fotarium-server.
struct ServerOptions {
    std::string host = "127.0.0.1"; // numeric address to listen on
    int port = 39001;        // 0 asks the system for a free port
    std::string dataDir;     // database and rendered images live here
    std::string configFile;  // optional JSON file with overrides and faults
};

// Parses argv. Returns the options, or nothing after printing a message (to stderr)
// and setting exitCode: 0 for --help, 2 for a usage error.
std::optional<ServerOptions> parseServerOptions(int argc, char **argv, int &exitCode);
