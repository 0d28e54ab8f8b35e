#pragma once
// Real encoded pictures for tests that pass images through the cache and the decoders.

#include <QByteArray>
#include <QSize>

namespace TestImages {

// A JPEG of the given size filled with noise seeded by `seed` (so different seeds give
// different bytes and a larger size gives a larger file).
QByteArray jpeg(QSize size = QSize(64, 48), int seed = 1);
// The same picture as a PNG.
QByteArray png(QSize size = QSize(64, 48), int seed = 1);

} // namespace TestImages
