/*
 * Fills the model with albums of the type named in the page's arguments. Each load takes a new
 * generation number, and only the answer to the latest load reaches onAnswer, which decrypts and
 * parses it and then sets either an error or Ready.
 */
#include "image_random_page_controller.h"

#include "aes_encrypt.h"
#include "http_request.h"
#include "log_printer.h"

ImageRandomPageController::ImageRandomPageController(QObject *parent)
    : HomeFeedController(parent), m_model(new AlbumListModel(this))
{
    m_model->setHasFooter(true);
    m_model->setFixedFooterText(QStringLiteral("到底了"));
}

int ImageRandomPageController::type() const
{
    return arguments().value(QStringLiteral("type")).toInt();
}

void ImageRandomPageController::loadDataAsync()
{
    const int generation = ++m_generation;
    m_model->setStatus(AlbumListModel::Loading);
    const QJsonObject body{{QStringLiteral("type"), type()}, {QStringLiteral("count"), kRequestCount}};
    HttpRequest::instance()->post(QString::fromLatin1(kEndpoint), body, this,
                                  [this, generation](const HttpResult &result) {
                                      // With loads 1 and 2 under way, the answer to 1 is dropped
                                      // whether it comes before or after that of 2.
                                      if (generation == m_generation)
                                          onAnswer(result);
                                  });
}

void ImageRandomPageController::onAnswer(const HttpResult &result)
{
    QString error = result.error;
    std::optional<QList<AlbumEntry>> entries;
    if (result.ok) {
        const QJsonValue data = result.answer.value(QStringLiteral("data"));
        if (!data.isString()) {
            error = QStringLiteral("answer without an encrypted \"data\"");
        } else if (const std::optional<QJsonValue> plain = AesEncrypt::decryptJson(data.toString(), &error)) {
            entries = AlbumEntry::listFromJson(*plain, &error);
        }
    }
    // Failures of the request, decryption and parsing all meet here, before setEntries. The test
    // is on the optional, so a decoded list without entries still becomes Ready.
    if (!entries) {
        LogPrinter::log(QStringLiteral("/RandomImage (type %1) failed: %2").arg(type()).arg(error));
        m_model->setError(error);
        return;
    }
    m_model->setEntries(*entries);
    m_model->setStatus(AlbumListModel::Ready);
}
