/*
 * Fills the catalogue tables and the message board inside one transaction, guarded by a marker row
 * in the meta table. Categories and models are inserted first and also kept in memory, because the
 * albums draw on both. One random generator is passed through these steps, so adding, removing or
 * reordering a draw changes everything generated after it. The notes are fixed texts and use no
 * random values.
 */
#include "catalogue_seed.h"

#include "database.h"
#include "demo_vocabulary.h"

#include <QDate>
#include <QSet>

#include <vector>

namespace CatalogueSeed {
namespace {

constexpr std::uint64_t kSeed = 0x466F746172697531ull;
constexpr int kListedAlbums = 3000;
constexpr int kLimitedAlbums = 24;
constexpr int kFirstImageId = 10001;
// Limited categories are numbered from here and the others from 1, so the two ranges stay apart
// while there are at most 900 ordinary categories.
constexpr int kFirstLimitType = 901;
constexpr int kCatalogueDays = 1900;
const QDate kFirstPublished(2019, 3, 1);

// The weight sets a listed category's share of the albums, and albumsSoFar supplies the volume
// number for its next title.
struct Category {
    int type;
    QString name;
    bool limited;
    int weight;
    int albumsSoFar = 0;
};

struct Model {
    int id;
    QString name;
};

std::vector<Category> seedCategories(DemoRandom &random)
{
    std::vector<Category> categories;
    Statement insert("INSERT INTO categories(type, type_name, group_key, position) "
                     "VALUES(?, ?, ?, ?)");
    int nextType = 1;
    int nextLimitType = kFirstLimitType;
    for (const auto &group : DemoVocabulary::categoryGroups()) {
        const bool limited = QLatin1String(group.key) == QLatin1String("Limit");
        // Positions restart in each group, while the type numbers run on across groups.
        int position = 0;
        for (const QString &name : group.categoryNames) {
            const int type = limited ? nextLimitType++ : nextType++;
            insert.bindAll(type, name, QString::fromLatin1(group.key), position++).run();
            insert.reset();
            // A weight is drawn for limited categories too, though seedAlbums uses only those of
            // listed ones. Skipping that draw would shift all later random values.
            categories.push_back({type, name, limited, random.between(1, 12)});
        }
    }
    return categories;
}

std::vector<Model> seedModels(DemoRandom &random)
{
    std::vector<Model> models;
    Statement insert("INSERT INTO models(id, name, studio, head_image_url, position) "
                     "VALUES(?, ?, ?, ?, ?)");
    int nextId = 1;
    QString firstModelName;
    for (const QString &studio : DemoVocabulary::studioKeys()) {
        const int count = random.between(22, 32);
        // Names are unique within a studio only. The vocabulary must offer at least as many
        // surname and given name combinations as a studio has models, or the loop below would not
        // end.
        QSet<QString> used;
        for (int position = 0; position < count; ++position) {
            QString name;
            do {
                name = random.pick(DemoVocabulary::surnames())
                       + random.pick(DemoVocabulary::givenNames());
            } while (used.contains(name));
            // One model name appears in two studio lists: favourites of models are
            // matched by name, and the demo shows that case.
            if (studio == u"Ugirls" && position == 0)
                name = firstModelName;
            // Set by the first model of the first studio. The studio that reuses the name must
            // therefore come later in studioKeys().
            if (firstModelName.isEmpty())
                firstModelName = name;
            // Inserted after the possible replacement above, so that no later draw in this studio
            // repeats the reused name.
            used.insert(name);
            const int id = nextId++;
            insert.bindAll(id, name, studio, QStringLiteral("/images/models/%1.jpg").arg(id),
                           position).run();
            insert.reset();
            models.push_back({id, name});
        }
    }
    return models;
}

QString albumTitle(DemoRandom &random, const Category &category, const Model &model)
{
    const QString theme = random.between(0, 3) == 0
                              ? random.pick(DemoVocabulary::places()) + QStringLiteral("旅拍")
                              : random.pick(DemoVocabulary::albumThemes());
    // The volume number is padded to three digits, so a category's seventh album reads "Vol.007".
    // The last two values are filled in together, so a percent sign in the model's name could not
    // be taken for a placeholder.
    return QStringLiteral("%1 Vol.%2 %3《%4》")
        .arg(category.name)
        .arg(category.albumsSoFar, 3, 10, QLatin1Char('0'))
        .arg(model.name, theme);
}

void seedAlbums(DemoRandom &random, std::vector<Category> &categories,
                const std::vector<Model> &models)
{
    // These pointers refer into categories, which must not grow or be reordered while they are in
    // use.
    std::vector<Category *> listed;
    std::vector<Category *> limited;
    int totalWeight = 0;
    for (Category &category : categories) {
        if (category.limited) {
            limited.push_back(&category);
        } else {
            listed.push_back(&category);
            totalWeight += category.weight;
        }
    }

    Statement insert("INSERT INTO albums(image_id, type, model_id, title, image_count, "
                     "published, listed, restricted) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    const int total = kListedAlbums + kLimitedAlbums;
    // Every tenth-or-so album position goes to the limited categories until they have
    // their share; the rest are spread over the listed categories by weight.
    int limitedLeft = kLimitedAlbums;
    for (int i = 0; i < total; ++i) {
        // total / kLimitedAlbums is 3024 / 24 = 126, so positions 7, 133, 259 and so on up to 2905
        // are chosen, which is exactly 24 albums.
        const bool isLimited = limitedLeft > 0 && (i % (total / kLimitedAlbums) == 7);
        Category *category = nullptr;
        if (isLimited) {
            // limitedLeft falls from 24 to 1, so the remainder steps through the limited
            // categories in turn. There must be at least one, or the remainder would divide by
            // zero.
            category = limited.at(static_cast<size_t>(limitedLeft) % limited.size());
            --limitedLeft;
        } else {
            // Weighted choice: with weights 3 and 5, ticket 4 becomes 1 after the first category
            // and -4 after the second, which wins. The ticket starts below the sum of the weights,
            // so some listed category always takes it.
            int ticket = random.between(0, totalWeight - 1);
            for (Category *candidate : listed) {
                ticket -= candidate->weight;
                if (ticket < 0) {
                    category = candidate;
                    break;
                }
            }
        }
        // Raised before the title is built, so volumes start at 001.
        ++category->albumsSoFar;
        const Model &model = random.pick(models);
        // Integer division spreads the albums over the period: positions 0 and 1 fall on day 0,
        // position 2 on day 1 and position 3023 on day 1899. Dates never go back as image ids
        // rise, which lets the store sort by id to get the newest first.
        const QString published =
            kFirstPublished.addDays(static_cast<qint64>(i) * kCatalogueDays / total)
                .toString(Qt::ISODate);
        insert.bindAll(kFirstImageId + i, category->type, model.id,
                       albumTitle(random, *category, model), random.between(8, 60), published,
                       isLimited ? 0 : 1, isLimited ? 1 : 0)
            .run();
        insert.reset();
    }
}

void seedNotes()
{
    struct DemoReply {
        const char *name;
        const char *time;
        const char *text;
    };
    struct DemoNote {
        const char *name;
        const char *time;
        const char *text;
        std::vector<DemoReply> replies;
    };
    const std::vector<DemoNote> notes = {
        {"游客", "2024-05-02 09:12:40", "希望能增加按模特筛选的功能, 谢谢!",
         {{"管理员", "2024-05-02 10:01:13", "已记录, 下个版本会考虑。"}}},
        {"晴天", "2024-05-20 21:35:02", "大图加载速度很快, 体验很好。", {}},
        {"小雨", "2024-06-11 18:20:55", "夜间模式下缩略图的页码有点看不清。",
         {{"管理员", "2024-06-12 08:45:30", "感谢反馈, 我们会调整颜色。"},
          {"晴天", "2024-06-12 12:02:11", "同感, 期待修复。"}}},
    };
    Statement insertNote("INSERT INTO notes(account, name, text, created) VALUES('', ?, ?, ?)");
    Statement insertReply("INSERT INTO replies(note_id, account, name, text, created) "
                          "VALUES(?, '', ?, ?, ?)");
    for (const DemoNote &note : notes) {
        insertNote.bindAll(QString::fromUtf8(note.name), QString::fromUtf8(note.text),
                           QString::fromUtf8(note.time)).run();
        insertNote.reset();
        // Must be read before the replies go in, since each of their inserts would change the last
        // id.
        const std::int64_t noteId = lastInsertId();
        for (const DemoReply &reply : note.replies) {
            insertReply.bindAll(noteId, QString::fromUtf8(reply.name),
                                QString::fromUtf8(reply.text), QString::fromUtf8(reply.time))
                .run();
            insertReply.reset();
        }
    }
}

} // namespace

void seedIfEmpty()
{
    Transaction transaction;
    // The marker decides, not the tables' content, so a catalogue emptied by hand is not filled
    // again.
    Statement check("SELECT value FROM meta WHERE key = 'catalogue_seed'");
    if (check.next())
        return;

    DemoRandom random(kSeed);
    std::vector<Category> categories = seedCategories(random);
    const std::vector<Model> models = seedModels(random);
    seedAlbums(random, categories, models);
    seedNotes();
    // Written in the same transaction as the data, so the marker is never committed without the
    // catalogue it stands for.
    Statement("INSERT INTO meta(key, value) VALUES('catalogue_seed', '1')").run();
    transaction.commit();
}

} // namespace CatalogueSeed
