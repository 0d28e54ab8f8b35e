#include "cache_downloader.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>

// Lives on the downloader's thread; everything it does runs there.
class CacheDownloadWorker : public QObject
{
public:
    CacheDownloadWorker(GatheredCalls &reports, CacheFileWriter &writer, CacheDownloader::Limits limits)
        : m_reports(reports), m_writer(writer), m_limits(limits)
    {
    }

    void start(quint64 id, CacheDownloader::Job job);
    void abortAll();

private:
    struct Running {
        quint64 id = 0;
        CacheDownloader::Job job;
        QNetworkReply *reply = nullptr;
        qint64 received = 0;
        QString error; // set once it failed
    };

    QNetworkAccessManager *network();
    void read(Running *run);
    void finish(Running *run);

    GatheredCalls &m_reports;
    CacheFileWriter &m_writer;
    const CacheDownloader::Limits m_limits;
    // Made on this thread, at the first download.
    QNetworkAccessManager *m_network = nullptr;
    QSet<Running *> m_running;
};

QNetworkAccessManager *CacheDownloadWorker::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

void CacheDownloadWorker::start(quint64 id, CacheDownloader::Job job)
{
    QNetworkRequest request(job.url);
    request.setTransferTimeout(m_limits.transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    auto *run = new Running{id, std::move(job)};
    run->reply = network()->get(request);
    m_running.insert(run);
    connect(run->reply, &QNetworkReply::readyRead, this, [this, run] { read(run); });
    connect(run->reply, &QNetworkReply::finished, this, [this, run] { finish(run); });
}

void CacheDownloadWorker::read(Running *run)
{
    QNetworkReply *reply = run->reply;
    if (!run->error.isEmpty())
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return; // reported when the reply finishes
    const QByteArray chunk = reply->readAll();
    run->received += chunk.size();
    if (run->received > m_limits.maxFileBytes) {
        run->error = QStringLiteral("Image larger than %1 bytes").arg(m_limits.maxFileBytes);
        // A running reply finishes at once when aborted; one read at its end is finishing already.
        if (!reply->isFinished())
            reply->abort();
        return;
    }
    if (!chunk.isEmpty())
        m_writer.append(run->job.part, chunk);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 total = length.isValid() ? length.toLongLong() : -1;
    m_reports.addReplacing(run->id, [progress = run->job.progress, received = run->received, total] {
        if (progress)
            progress(received, total);
    });
}

void CacheDownloadWorker::finish(Running *run)
{
    QNetworkReply *reply = run->reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString error = run->error;
    if (error.isEmpty()) {
        if (reply->error() != QNetworkReply::NoError)
            error = reply->errorString();
        else if (status < 200 || status > 299)
            error = QStringLiteral("HTTP status %1").arg(status);
    }
    if (error.isEmpty()) {
        read(run); // anything left in the buffer
        error = run->error;
    }
    if (error.isEmpty() && run->received == 0)
        error = QStringLiteral("Empty answer");
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (error.isEmpty() && length.isValid() && length.toLongLong() != run->received)
        error = QStringLiteral("Incomplete image: %1 of %2 bytes").arg(run->received).arg(length.toLongLong());
    reply->deleteLater();
    m_running.remove(run);
    m_writer.store(run->job.part, run->job.target, error, std::move(run->job.stored));
    delete run;
}

void CacheDownloadWorker::abortAll()
{
    const QSet<Running *> running = m_running;
    m_running.clear();
    for (Running *run : running) {
        // An aborted reply reports its end at once; nobody listens to it any more.
        disconnect(run->reply, nullptr, this, nullptr);
        run->reply->abort();
        delete run->reply;
        delete run;
    }
    // The network manager belongs to this thread, so it goes here, before the thread ends.
    delete m_network;
    m_network = nullptr;
}

CacheDownloader::CacheDownloader(QObject *owner, CacheFileWriter &writer, Limits limits)
    : m_reports(owner), m_worker(new CacheDownloadWorker(m_reports, writer, limits))
{
    m_thread.setObjectName(QStringLiteral("CacheDownloads"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

CacheDownloader::~CacheDownloader()
{
    stop();
}

void CacheDownloader::start(Job job)
{
    if (!m_worker)
        return; // stopped: the owner is going
    const quint64 id = m_nextId++;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id, job = std::move(job)]() mutable {
        worker->start(id, std::move(job));
    }, Qt::QueuedConnection);
}

void CacheDownloader::stop()
{
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->abortAll(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
    m_worker = nullptr;
    m_reports.clear();
}
