/*
 * Keeps the model directory as one list per tab, stored under the tab's member name. loadDataAsync
 * posts the request, decrypts the answer and passes it to apply, which checks it and fills
 * m_lists; tabs and models read the result. Each change raises m_revision and emits listsChanged.
 * portraitSource and initialOf do not touch the lists: they turn a model's headImageUrl and name
 * into a resource address and a single character.
 */
#include "model_data.h"

#include "aes_encrypt.h"
#include "display_text.h"
#include "http_request.h"
#include "json_values.h"
#include "log_printer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cmath>

namespace {

// The label is the text shown, in UTF-8; the member is both the key in the server's answer and the
// key in m_lists.
struct Tab {
    const char *label;
    const char *member;
};

// The order is that of the tabs and of the checks in apply. Every member named here must be in the
// answer, or apply fails.
const Tab kTabs[] = {
    {"秀人系列", "XiuRen"}, {"Beautyleg", "Beautyleg"}, {"LiGui丽柜", "LiGui"}, {"IShow爱秀", "IShow"},
    {"Ugirls爱尤物", "Ugirls"}, {"丝慕GIRL", "SiMu"}, {"SSA丝社", "SSA"},
};

using JsonValues::isInteger;
using JsonValues::textOf;

} // namespace

ModelData *ModelData::instance()
{
    static ModelData *data = new ModelData;
    return data;
}

ModelData::ModelData(QObject *parent) : QObject(parent) {}

QVariantList ModelData::tabs() const
{
    QVariantList tabs;
    for (const Tab &tab : kTabs)
        tabs.append(QVariantMap{{"label", QString::fromUtf8(tab.label)}, {"member", QString::fromLatin1(tab.member)}});
    return tabs;
}

// An unknown member gives an empty list.
QVariantList ModelData::models(const QString &member) const
{
    return m_lists.value(member);
}

void ModelData::clear()
{
    m_lists.clear();
    ++m_revision;
    emit listsChanged();
}

// Replaces the lists tab by tab and stops at the first bad one. If "LiGui" is bad, the two tabs
// before it are already new, while it and the four after it keep what they held. The signal
// therefore goes out on failure too.
bool ModelData::apply(const QJsonObject &data, QString *error)
{
    bool ok = true;
    for (const Tab &tab : kTabs) {
        const QString member = QString::fromLatin1(tab.member);
        const QJsonValue list = data.value(member);
        if (!list.isArray()) {
            if (error)
                *error = QStringLiteral("\"%1\" is missing or not an array").arg(member);
            ok = false;
            break;
        }
        QVariantList models;
        for (const QJsonValue &value : list.toArray()) {
            const QJsonObject entry = value.toObject();
            // Only a bad "id" rejects the list; a bad "count" merely reads as 0.
            if (!value.isObject() || !isInteger(entry.value("id"))) {
                if (error)
                    *error = QStringLiteral("\"%1\" holds a model without an integer \"id\"").arg(member);
                ok = false;
                break;
            }
            models.append(QVariantMap{{"id", entry.value("id").toInt()},
                                      {"name", DisplayText::bounded(textOf(entry.value("name")), DisplayText::kNameChars)},
                                      {"count", isInteger(entry.value("count")) ? entry.value("count").toInt() : 0},
                                      {"headImageUrl", textOf(entry.value("headImageUrl"))}});
        }
        if (!ok)
            break;
        m_lists.insert(member, models);
    }
    ++m_revision;
    emit listsChanged();
    return ok;
}

void ModelData::loadDataAsync(QObject *context, Done done)
{
    HttpRequest::instance()->post(QStringLiteral("/GetModelList"), {}, context ? context : this,
                                  [this, done](const HttpResult &result) {
                                      QString error = result.error;
                                      bool ok = result.ok;
                                      if (ok) {
                                          const std::optional<QJsonObject> plain = AesEncrypt::decryptDataObject(result.answer, &error);
                                          // When decryption fails, apply is not run and the lists
                                          // stay as they were.
                                          ok = plain && apply(*plain, &error);
                                      }
                                      if (!ok) {
                                          error = QStringLiteral("/GetModelList: %1").arg(error);
                                          LogPrinter::log(error);
                                      }
                                      // Called after apply, so the lists are already up to date
                                      // when the caller continues.
                                      if (done)
                                          done(ok, ok ? QString() : error);
                                  });
}

QString ModelData::portraitSource(const QString &headImageUrl)
{
    // Only a plain relative path below the assets: no scheme, no backslash, no "." or ".."
    // segment, nothing encoded.
    if (headImageUrl.isEmpty() || headImageUrl.contains(u'\\') || headImageUrl.contains(u':')
        || headImageUrl.contains(u'%') || headImageUrl.contains(u'?') || headImageUrl.contains(u'#'))
        return {};
    // Empty segments are dropped, so "/a//b.png" is looked up as "a/b.png" below the root.
    const QStringList segments = headImageUrl.split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return {};
    for (const QString &segment : segments) {
        if (segment == u"." || segment == u"..")
            return {};
    }
    const QString root = QString::fromLatin1(kAssetRoot);
    const QString path = QDir::cleanPath(root + u'/' + segments.join(u'/'));
    // The slash belongs to the test: without it, a sibling folder whose name merely begins with
    // the root's would pass.
    if (!path.startsWith(root + u'/'))
        return {};
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        return {};
    return QStringLiteral("qrc") + path; // ":/Fotarium/..." -> "qrc:/Fotarium/..."
}

// Takes the first character as it stands, without changing case: "  abc" gives "a", and a blank
// name gives "?".
QString ModelData::initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A surrogate pair is one character.
    return trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? trimmed.left(2) : trimmed.left(1);
}
