/*
 * Builds a compact JSON array in which every field follows from the album's index alone, so a list
 * split over two calls holds the same entries as one made whole.
 */
#include "album_list_fixture.h"

#include <QString>

QByteArray albumListJson(int entries, int first)
{
    static const char *const studios[] = {"星影社", "XiuRen秀人网", "花漾写真", "Nordic Light", "尤果圈"};
    static const char *const models[] = {"林若溪", "周于希", "王雨纯", "Sandy", "杨晨晨"};
    static const char *const themes[] = {"海边的夏日私房", "都市丽人", "清新校园风", "复古旗袍", "Winter Story"};
    QByteArray json = "[";
    json.reserve(entries * 160);
    for (int i = first; i < first + entries; ++i) {
        // The grid memory benchmark registers its cover paths with the same two formulas, so
        // change both together. Album 117 gets type 1 again and imageId 10118.
        const int type = 1 + i % 117;
        const int imageId = 10001 + i;
        const QString title = QStringLiteral("%1 Vol.%2 %3《%4》")
                                  .arg(QString::fromUtf8(studios[i % 5]))
                                  .arg(i % 1000, 3, 10, QLatin1Char('0'))
                                  .arg(QString::fromUtf8(models[(i / 5) % 5]))
                                  .arg(QString::fromUtf8(themes[(i / 25) % 5]));
        // Compared with first, not 0, so a later page does not open with a comma.
        if (i > first)
            json += ',';
        json += QStringLiteral(R"({"type":%1,"imageId":%2,"title":"%3","coverUrl":"/%1/%2/cover.jpg"})")
                    .arg(type)
                    .arg(imageId)
                    .arg(title)
                    .toUtf8();
    }
    json += ']';
    return json;
}
