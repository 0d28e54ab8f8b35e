#pragma once
// Stands in for the desktop's URL opener in tests: remembers what it was asked to open.

#include "platform_services.h"

#include <QList>
#include <QUrl>

class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};
