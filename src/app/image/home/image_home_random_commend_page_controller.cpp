#include "image_home_random_commend_page_controller.h"

#include "aes_encrypt.h"
#include "http_request.h"
#include "log_printer.h"

ImageHomeRandomCommendPageController::ImageHomeRandomCommendPageController(QObject *parent)
    : HomeFeedController(parent), m_model(new AlbumListModel(this))
{
}

void ImageHomeRandomCommendPageController::loadDataAsync()
{
    // Only the latest request's answer is applied.
    const int generation = ++m_generation;
    m_model->setStatus(AlbumListModel::Loading);
    HttpRequest::instance()->post(QString::fromLatin1(kEndpoint), QJsonObject(), this,
                                  [this, generation](const HttpResult &result) {
                                      if (generation == m_generation)
                                          onAnswer(result);
                                  });
}

void ImageHomeRandomCommendPageController::onRefreshState()
{
    loadDataAsync();
    emit bannerRedrawRequested();
}

void ImageHomeRandomCommendPageController::onAnswer(const HttpResult &result)
{
    if (!result.ok) {
        LogPrinter::log(QStringLiteral("/CoverRandom failed: %1").arg(result.error));
        m_model->setError(result.error);
        return;
    }
    const QJsonValue data = result.answer.value(QStringLiteral("data"));
    if (!data.isString()) {
        const QString error = QStringLiteral("answer without an encrypted \"data\"");
        LogPrinter::log(QStringLiteral("/CoverRandom failed: %1").arg(error));
        m_model->setError(error);
        return;
    }
    QString error;
    const std::optional<QString> plain = AesEncrypt::decrypt(data.toString(), &error);
    if (!plain) {
        m_model->setError(error);
        return;
    }

    // Two decodings: the plain text is a JSON string, which holds the JSON array. A failure
    // in either is only logged: the albums shown before stay (none the first time), and the
    // banner above them with its statistics card stays too.
    std::optional<QList<AlbumEntry>> entries;
    const std::optional<QJsonValue> outer = AesEncrypt::parseJsonValue(*plain, &error);
    if (outer && !outer->isString())
        error = QStringLiteral("the decrypted text is not a JSON string");
    if (outer && outer->isString()) {
        const std::optional<QJsonValue> inner = AesEncrypt::parseJsonValue(outer->toString(), &error);
        if (inner)
            entries = AlbumEntry::listFromJson(*inner, &error);
    }
    if (entries)
        m_model->setEntries(*entries);
    else
        LogPrinter::log(QStringLiteral("/CoverRandom could not be decoded: %1").arg(error));
    m_model->setStatus(AlbumListModel::Ready);
}
