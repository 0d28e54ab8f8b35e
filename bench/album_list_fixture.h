#pragma once
// Album lists shaped like fotarium-server's: Chinese titles of about 40 characters, cover
// paths "/<type>/<imageId>/cover.jpg", compact JSON (about 150 bytes an entry).

#include <QByteArray>

// `entries` albums numbered from `first` (the same album always reads the same).
QByteArray albumListJson(int entries, int first = 0);
