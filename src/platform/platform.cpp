/*
 * Creates the one Platform on first use, thread-safely by C++ rules.
 */
#include "platform.h"

Platform &Platform::instance()
{
    static Platform platform;
    return platform;
}
