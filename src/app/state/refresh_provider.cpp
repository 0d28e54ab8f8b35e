/*
 * Creates the one shared notifier when it is first asked for.
 */
#include "refresh_provider.h"


RefreshProvider *RefreshProvider::instance()
{
    static RefreshProvider *provider = new RefreshProvider;
    return provider;
}

