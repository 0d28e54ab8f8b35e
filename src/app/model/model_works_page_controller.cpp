/*
 * Serves the screen of one model: it holds the route arguments, fetches the model's albums and
 * switches the favourite mark. load() fills m_albums, whose status carries the progress or the
 * error to the view. m_requesting and m_toggling each let one request out at a time. m_collected
 * is a copy of the state in UserFavourites, looked up by name and not by id.
 */
#include "model_works_page_controller.h"

#include "aes_encrypt.h"
#include "album_list_model.h"
#include "http_request.h"
#include "log_printer.h"
#include "user_favourites.h"

// The list model is a child of the controller and is deleted with it.
ModelWorksPageController::ModelWorksPageController(QObject *parent)
    : QObject(parent), m_albums(new AlbumListModel(this))
{
}

void ModelWorksPageController::setModelId(int id)
{
    if (m_id == id)
        return;
    m_id = id;
    emit argumentsChanged();
}

void ModelWorksPageController::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit argumentsChanged();
    // The favourite is looked up by name, so a new name can change the flag; the other two
    // arguments cannot.
    refreshCollected();
}

void ModelWorksPageController::setHeadImageUrl(const QString &url)
{
    if (m_headImageUrl == url)
        return;
    m_headImageUrl = url;
    emit argumentsChanged();
}

void ModelWorksPageController::load()
{
    // The list is still empty after a failure or an answer without albums, so the next call asks
    // again.
    if (m_requesting || m_albums->count() > 0)
        return;
    m_requesting = true;
    m_albums->setStatus(AlbumListModel::Loading);
    HttpRequest::instance()->post(QStringLiteral("/GetWorksList"), QJsonObject{{"id", m_id}}, this,
                                  [this](const HttpResult &result) {
                                      // Cleared before anything can return early, so a failed
                                      // answer does not block later loads.
                                      m_requesting = false;
                                      QString error = result.error;
                                      std::optional<QList<AlbumEntry>> entries;
                                      if (result.ok) {
                                          const QJsonValue data = result.answer.value(QStringLiteral("data"));
                                          // Each stage leaves its optional empty when it fails,
                                          // and the stages after it are skipped, so `error` keeps
                                          // the first reason. "data" is decrypted into a JSON
                                          // value that must itself be a string; that string is
                                          // parsed again and gives the albums.
                                          std::optional<QJsonValue> text, array;
                                          if (!data.isString())
                                              error = QStringLiteral("the answer has no encrypted \"data\"");
                                          else
                                              text = AesEncrypt::decryptJson(data.toString(), &error);
                                          if (text && !text->isString())
                                              error = QStringLiteral("\"data\" is not a JSON text");
                                          else if (text)
                                              array = AesEncrypt::parseJsonValue(text->toString(), &error);
                                          if (array)
                                              entries = AlbumEntry::listFromJson(*array, &error);
                                      }
                                      if (!entries) {
                                          LogPrinter::log(QStringLiteral("/GetWorksList failed: %1").arg(error));
                                          m_albums->setError(error);
                                          return;
                                      }
                                      // The entries go in before the status, so whoever reacts to
                                      // Ready finds them in place.
                                      m_albums->setEntries(*entries);
                                      m_albums->setStatus(AlbumListModel::Ready);
                                  });
}

void ModelWorksPageController::refreshCollected()
{
    setCollected(UserFavourites::instance()->isCollectModel(m_name));
}

void ModelWorksPageController::toggleCollect()
{
    // A second tap while a request is out would start from the same m_collected and send the same
    // request again.
    if (m_toggling)
        return;
    m_toggling = true;
    auto *favourites = UserFavourites::instance();
    if (m_collected) {
        favourites->cancelCollectModel(m_name, this, [this](bool ok) {
            m_toggling = false;
            // The flag moves only when the answer comes. A cancel that worked gives false; one
            // that failed gives true, the state before the tap. Adding mirrors this with `ok`
            // itself.
            setCollected(!ok);
        });
    } else {
        favourites->addCollectModel({{"id", m_id}, {"name", m_name}, {"headImageUrl", m_headImageUrl}}, this,
                                    [this](bool ok) {
                                        m_toggling = false;
                                        setCollected(ok);
                                    });
    }
}

void ModelWorksPageController::setCollected(bool collected)
{
    if (m_collected == collected)
        return;
    m_collected = collected;
    emit collectedChanged();
}
