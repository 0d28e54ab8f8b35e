#include "cache_request.h"

void CacheRequest::cancel()
{
    m_cancelled = true;
}
