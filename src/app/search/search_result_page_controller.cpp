/*
 * Runs one search request and feeds its answer to the album list and, if the server names a model,
 * to the favourite toggle. load() posts the text, decrypts the answer and hands it to apply(),
 * which checks everything before it changes any member. A failure at any of these stages ends as
 * the list's error text. Two flags keep a second search or a second toggle from starting while one
 * is pending.
 */
#include "search_result_page_controller.h"

#include "aes_encrypt.h"
#include "display_text.h"
#include "album_list_model.h"
#include "app_global.h"
#include "http_request.h"
#include "log_printer.h"
#include "user_favourites.h"

#include <QJsonObject>

SearchResultPageController::SearchResultPageController(QObject *parent)
    : QObject(parent), m_results(new AlbumListModel(this))
{
}

void SearchResultPageController::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

bool SearchResultPageController::apply(const QJsonObject &data, QString *error)
{
    std::optional<QList<AlbumEntry>> entries = AlbumEntry::listFromJson(data.value(QStringLiteral("list")), error);
    if (!entries)
        return false;
    // The model is read into locals first, so a malformed "model_info" returns false with the old
    // results and model still in place.
    bool enabled = false;
    int id = 0;
    QString name, head;
    // An empty result list skips the model even when the server enables it.
    if (!entries->isEmpty() && data.value(QStringLiteral("enable_collect_model")).toBool()) {
        const QJsonObject info = data.value(QStringLiteral("model_info")).toObject();
        if (!info.value("id").isDouble()) {
            if (error)
                *error = QStringLiteral("\"model_info\" has no model");
            return false;
        }
        enabled = true;
        id = info.value("id").toInt();
        name = DisplayText::bounded(info.value("name").toVariant().toString(), DisplayText::kNameChars);
        head = info.value("headImageUrl").toVariant().toString();
    }
    m_results->setEntries(*entries);
    m_results->setStatus(AlbumListModel::Ready);
    if (enabled) {
        m_modelEnabled = true;
        m_modelId = id;
        m_modelName = name;
        m_modelHeadImageUrl = head;
        emit modelChanged();
        // The favourite state is looked up by the bounded name, the same one toggleCollect() later
        // passes on.
        setCollected(UserFavourites::instance()->isCollectModel(name));
    }
    return true;
}

void SearchResultPageController::load()
{
    // A search that found nothing leaves the count at 0, so the next call asks again.
    if (m_requesting || m_results->count() > 0)
        return;
    m_requesting = true;
    m_results->setStatus(AlbumListModel::Loading);
    const QJsonObject body{{"text", m_text}, {"desc", AppGlobal::instance()->searchDesc()}};
    HttpRequest::instance()->post(QStringLiteral("/SearchText"), body, this, [this](const HttpResult &result) {
        m_requesting = false;
        QString error = result.error;
        bool ok = result.ok;
        if (ok) {
            const std::optional<QJsonObject> plain = AesEncrypt::decryptDataObject(result.answer, &error);
            // Short-circuits when decryption fails, so apply() never sees a missing object and the
            // error keeps the decryption's reason.
            ok = plain && apply(*plain, &error);
        }
        if (!ok) {
            LogPrinter::log(QStringLiteral("/SearchText failed: %1").arg(error));
            m_results->setError(error);
        }
    });
}

void SearchResultPageController::toggleCollect()
{
    if (m_toggling || !m_modelEnabled)
        return;
    m_toggling = true;
    auto *favourites = UserFavourites::instance();
    if (m_collected) {
        favourites->cancelCollectModel(m_modelName, this, [this](bool ok) {
            m_toggling = false;
            // A successful cancel gives false; a failed one gives true, so the model stays marked
            // as collected.
            setCollected(!ok);
        });
    } else {
        favourites->addCollectModel({{"id", m_modelId}, {"name", m_modelName}, {"headImageUrl", m_modelHeadImageUrl}},
                                    this, [this](bool ok) {
                                        m_toggling = false;
                                        // The flag follows the outcome: it turns true only once
                                        // the addition is reported as successful.
                                        setCollected(ok);
                                    });
    }
}

void SearchResultPageController::setCollected(bool collected)
{
    if (m_collected == collected)
        return;
    m_collected = collected;
    emit collectedChanged();
}
