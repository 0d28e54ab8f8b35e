/*
 * Turns the command line into a ServerOptions value, or into an exit code when the program should
 * end at once. Arguments are read left to right, and the first problem or help request ends the
 * parsing, so an error before --help wins. An empty result always comes with exitCode set: 0 after
 * help, 2 after a usage error. On success exitCode is left alone.
 */
#include "server_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void printUsage(FILE *out)
{
    std::fputs("usage: fotarium-server --data DIR [--port N] [--host ADDRESS] [--config FILE]\n"
               "  --data DIR      folder for the database and the rendered images (created if missing)\n"
               "  --port N        port to listen on (default 39001; 0 picks a free port)\n"
               "  --host ADDRESS  numeric address to listen on (default 127.0.0.1; see docs/security.md\n"
               "                  before listening on any other)\n"
               "  --config FILE   JSON file with server-info overrides, restrictions and faults\n",
               out);
}

bool parsePort(const char *text, int &port)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Refuses empty text, trailing characters such as "80x", and values out of range; strtol
    // clamps an overflowing number to the limits of long, which the range check also catches. port
    // keeps its value on failure.
    if (end == text || *end != '\0' || value < 0 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

} // namespace

std::optional<ServerOptions> parseServerOptions(int argc, char **argv, int &exitCode)
{
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            exitCode = 0;
            return std::nullopt;
        }
        // Names must match exactly, so "--port=80" is an unknown option.
        const bool takesValue = arg == "--port" || arg == "--data" || arg == "--config" || arg == "--host";
        if (!takesValue) {
            std::fprintf(stderr, "fotarium-server: unknown option %s\n", argv[i]);
            printUsage(stderr);
            exitCode = 2;
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "fotarium-server: %s needs a value\n", argv[i]);
            exitCode = 2;
            return std::nullopt;
        }
        // Steps past the value so the loop does not read it as an option. It is taken whatever it
        // looks like: in "--data --port 80" the folder is "--port", and "80" is then refused as
        // unknown. A repeated option overwrites the earlier value.
        const char *value = argv[++i];
        if (arg == "--port") {
            if (!parsePort(value, options.port)) {
                std::fprintf(stderr, "fotarium-server: bad port %s\n", value);
                exitCode = 2;
                return std::nullopt;
            }
        } else if (arg == "--host") {
            options.host = value;
        } else if (arg == "--data") {
            options.dataDir = value;
        } else {
            options.configFile = value;
        }
    }
    // Also catches a --data given with an empty value.
    if (options.dataDir.empty()) {
        std::fputs("fotarium-server: --data DIR is required\n", stderr);
        printUsage(stderr);
        exitCode = 2;
        return std::nullopt;
    }
    return options;
}
