#include "cache_downloader.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <algorithm>

// Lives on the downloader's thread; everything it does runs there.
class CacheDownloadWorker : public QObject
{
public:
    CacheDownloadWorker(GatheredCalls &reports, CacheDownloader::Line &line, CacheFileWriter &writer,
                        CacheDownloader::Limits limits)
        : m_reports(reports), m_line(line), m_writer(writer), m_limits(limits)
    {
    }

    // Starts waiting downloads while a slot is free.
    void startWaiting();
    // Drops the running downloads without going through finish(), so no freed slot is refilled.
    void abortAll();

private:
    struct Running {
        quint64 id = 0;
        CacheDownloader::Job job;
        QNetworkReply *reply = nullptr;
        qint64 received = 0;
        int redirects = 0;
        QString error; // set once it failed
    };

    QNetworkAccessManager *network();
    void start(quint64 id, CacheDownloader::Job job);
    void request(Running *run, const QUrl &url);
    bool followRedirect(Running *run);
    void checkAnnouncedSize(Running *run);
    void read(Running *run);
    void finish(Running *run);

    static constexpr qint64 kReadBufferBytes = 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    GatheredCalls &m_reports;
    CacheDownloader::Line &m_line;
    CacheFileWriter &m_writer;
    const CacheDownloader::Limits m_limits;
    // Made on this thread, at the first download.
    QNetworkAccessManager *m_network = nullptr;
    // Its size is the number of occupied slots.
    QSet<Running *> m_running;
};

QNetworkAccessManager *CacheDownloadWorker::network()
{
    // Created lazily because a network manager must be used on the thread it lives on, and the
    // worker's constructor still runs on the caller's thread.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

void CacheDownloadWorker::startWaiting()
{
    quint64 id = 0;
    CacheDownloader::Job job;
    // Does nothing when no slot is free or no job waits, so surplus wake-ups are harmless.
    while (int(m_running.size()) < m_limits.maxRunning && m_line.takeNext(&id, &job))
        start(id, std::move(job));
}

void CacheDownloadWorker::start(quint64 id, CacheDownloader::Job job)
{
    m_reports.add([started = job.started] {
        if (started)
            started();
    });
    auto *run = new Running{id, std::move(job)};
    m_running.insert(run);
    request(run, run->job.url);
}

void CacheDownloadWorker::request(Running *run, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_limits.transferTimeoutMs);
    // Redirects are followed here, one request each: Qt's own following makes the next
    // request anew, and that one would not hear of the read-buffer limit below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    run->reply = network()->get(request);
    // Qt's network thread holds at most this much of a download before it is read here; an
    // image larger than the limit is stopped on the network, not after it arrived whole.
    run->reply->setReadBufferSize(std::min<qint64>(m_limits.maxFileBytes, kReadBufferBytes));
    connect(run->reply, &QNetworkReply::metaDataChanged, this, [this, run] { checkAnnouncedSize(run); });
    connect(run->reply, &QNetworkReply::readyRead, this, [this, run] { read(run); });
    connect(run->reply, &QNetworkReply::finished, this, [this, run] { finish(run); });
}

// A redirect as Qt's NoLessSafeRedirectPolicy follows it: at most kMaxRedirects, to http or
// https, never from https to http. False when the answer is not one to follow.
bool CacheDownloadWorker::followRedirect(Running *run)
{
    QNetworkReply *reply = run->reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status < 300 || status > 399 || !target.isValid() || !run->error.isEmpty()
        || reply->error() != QNetworkReply::NoError)
        return false;
    const QUrl next = reply->url().resolved(target);
    const QString scheme = next.scheme();
    if (run->redirects >= kMaxRedirects || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || (reply->url().scheme() == QLatin1String("https") && scheme != QLatin1String("https")))
        return false;
    ++run->redirects;
    reply->deleteLater();
    request(run, next);
    return true;
}

void CacheDownloadWorker::checkAnnouncedSize(Running *run)
{
    const QVariant length = run->reply->header(QNetworkRequest::ContentLengthHeader);
    if (!run->error.isEmpty() || !length.isValid() || length.toLongLong() <= m_limits.maxFileBytes)
        return;
    run->error = QStringLiteral("Image larger than %1 bytes").arg(m_limits.maxFileBytes);
    if (!run->reply->isFinished())
        run->reply->abort();
}

void CacheDownloadWorker::read(Running *run)
{
    QNetworkReply *reply = run->reply;
    // Once a download has failed, later data must not reach the part file.
    if (!run->error.isEmpty())
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body of an error answer is not image data, so it is neither counted nor written.
    if (status < 200 || status > 299)
        return; // reported when the reply finishes
    const QByteArray chunk = reply->readAll();
    run->received += chunk.size();
    // Checked before writing: with a limit of 1000 bytes and 900 received, a chunk of 200 makes
    // 1100, so the download fails and that chunk is not written.
    if (run->received > m_limits.maxFileBytes) {
        run->error = QStringLiteral("Image larger than %1 bytes").arg(m_limits.maxFileBytes);
        // A running reply finishes at once when aborted; one read at its end is finishing already.
        if (!reply->isFinished())
            reply->abort();
        // abort() may have run finish() already, which deletes run, so nothing may touch run from
        // here on.
        return;
    }
    if (!chunk.isEmpty())
        m_writer.append(run->job.part, chunk);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // -1 tells the progress callback that the server announced no length.
    const qint64 total = length.isValid() ? length.toLongLong() : -1;
    m_reports.addReplacing(run->id, [progress = run->job.progress, received = run->received, total] {
        if (progress)
            progress(received, total);
    });
}

void CacheDownloadWorker::finish(Running *run)
{
    if (followRedirect(run))
        return;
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
    // An empty answer is judged with the file (no picture, remembered as such).
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (error.isEmpty() && length.isValid() && length.toLongLong() != run->received)
        error = QStringLiteral("Incomplete image: %1 of %2 bytes").arg(run->received).arg(length.toLongLong());
    reply->deleteLater();
    m_running.remove(run);
    // Told before the start of the download that takes the slot.
    m_reports.add([left = std::move(run->job.left)] {
        if (left)
            left();
    });
    m_writer.store(run->job.part, run->job.target, error, std::move(run->job.stored));
    delete run;
    startWaiting();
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
    : m_reports(owner), m_worker(new CacheDownloadWorker(m_reports, m_line, writer, limits))
{
    m_thread.setObjectName(QStringLiteral("CacheDownloads"));
    // From here on the worker is reached through queued calls, which run on its own thread.
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

CacheDownloader::~CacheDownloader()
{
    stop();
}

void CacheDownloader::enqueue(quint64 id, Job job, int priority)
{
    if (!m_worker)
        return; // stopped: the owner is going
    m_line.add(id, priority, std::move(job));
    // By the time this runs, the job may have been withdrawn or taken by a slot that came free;
    // startWaiting() then simply finds less to do.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->startWaiting(); }, Qt::QueuedConnection);
}

void CacheDownloader::setPriority(quint64 id, int priority)
{
    // Affects waiting jobs only; for one that has already started, the id is not found and nothing
    // happens.
    m_line.setPriority(id, priority);
}

bool CacheDownloader::withdraw(quint64 id)
{
    // True means the job was still waiting and none of its callbacks will run; false means it was
    // already taken or is unknown.
    return m_line.remove(id);
}

void CacheDownloader::stop()
{
    // A second call, such as the destructor's after an explicit stop, returns here.
    if (!m_worker)
        return;
    // Emptied first, so wake-ups already queued ahead of abortAll() find nothing to start.
    m_line.clear();
    // Waits until the worker has finished, so stop() must not be called from the download thread:
    // it would wait for itself.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->abortAll(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // The thread has ended, so nothing can be running in the worker while it is deleted.
    delete m_worker;
    m_worker = nullptr;
    // Last, because the worker could add reports until its thread ended.
    m_reports.clear();
}

void CacheDownloader::Line::add(quint64 id, int priority, Job job)
{
    QMutexLocker lock(&m_lock);
    m_waiting.push_back({id, priority, std::move(job)});
}

// Callers must hold m_lock, and the iterator is valid only until the list changes.
std::vector<CacheDownloader::Line::Waiting>::iterator CacheDownloader::Line::find(quint64 id)
{
    return std::find_if(m_waiting.begin(), m_waiting.end(), [id](const Waiting &w) { return w.id == id; });
}

void CacheDownloader::Line::setPriority(quint64 id, int priority)
{
    QMutexLocker lock(&m_lock);
    if (const auto found = find(id); found != m_waiting.end())
        found->priority = priority;
}

bool CacheDownloader::Line::remove(quint64 id)
{
    QMutexLocker lock(&m_lock);
    const auto found = find(id);
    if (found == m_waiting.end())
        return false;
    m_waiting.erase(found);
    return true;
}

bool CacheDownloader::Line::takeNext(quint64 *id, Job *job)
{
    QMutexLocker lock(&m_lock);
    auto next = m_waiting.end();
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        // The strict comparison keeps the earliest of equal priorities: with A at 1, B at 5 and C
        // at 5, the order is B, C, A.
        if (next == m_waiting.end() || it->priority > next->priority)
            next = it;
    }
    if (next == m_waiting.end())
        return false;
    *id = next->id;
    *job = std::move(next->job);
    m_waiting.erase(next);
    return true;
}

void CacheDownloader::Line::clear()
{
    QMutexLocker lock(&m_lock);
    m_waiting.clear();
}
