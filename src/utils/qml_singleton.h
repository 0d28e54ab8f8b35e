#pragma once
// Process-wide services are owned by C++; QML receives the same instance and must never
// delete it.

#include <QJSEngine>

template <typename T>
T *cppOwned(T *instance)
{
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}
