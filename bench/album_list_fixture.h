#pragma once
// Album lists shaped like fotarium-server's: Chinese titles of about 40 characters, cover
// paths "/<type>/<imageId>/cover.jpg", compact JSON (about 150 bytes an entry).

#include <QByteArray>

QByteArray albumListJson(int entries);
