#include "cache_file_writer.h"

#include "image_file_check.h"

#include <QFile>
#include <QObject>
#include <QSemaphore>

namespace {

// Why the part file could not be kept under `target`, or "" once it is there.
QString moveIntoPlace(const CacheFileWriter::Part &part, const QString &target, const QString &failure)
{
    if (!failure.isEmpty())
        return failure;
    if (!part.writeError.isEmpty())
        return part.writeError;
    const QString problem = ImageFileCheck::problem(part.path);
    if (!problem.isEmpty())
        return problem;
    QFile::remove(target);
    if (!QFile::rename(part.path, target))
        return QStringLiteral("Could not store the image in the cache");
    return QString();
}

} // namespace

CacheFileWriter::CacheFileWriter(QObject *owner) : m_outcomes(owner)
{
    // One thread keeps every step in the order it was handed over.
    m_worker.setMaxThreadCount(1);
}

CacheFileWriter::~CacheFileWriter()
{
    m_worker.waitForDone();
}

void CacheFileWriter::append(const PartHandle &part, const QByteArray &chunk)
{
    m_worker.start([part, chunk] {
        if (!part->writeError.isEmpty())
            return; // the file is abandoned at the store step
        QFile file(part->path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(chunk) != chunk.size())
            part->writeError = QStringLiteral("Could not write the image to the cache: %1").arg(file.errorString());
    });
}

void CacheFileWriter::store(const PartHandle &part, const QString &target, const QString &failure,
                            std::function<void(const QString &)> done)
{
    m_worker.start([this, part, target, failure, done = std::move(done)] {
        const QString outcome = moveIntoPlace(*part, target, failure);
        // A failed download leaves nothing behind (one refused before it started has no file).
        if (!outcome.isEmpty() && !part->path.isEmpty())
            QFile::remove(part->path);
        m_outcomes.add([done, outcome] { done(outcome); });
    });
}

void CacheFileWriter::perform(std::function<void()> work)
{
    m_worker.start(std::move(work));
}

void CacheFileWriter::performAndWait(std::function<void()> work)
{
    QSemaphore done;
    m_worker.start([&work, &done] {
        work();
        done.release();
    });
    done.acquire();
}

void CacheFileWriter::waitForIdle()
{
    m_worker.waitForDone();
}

void CacheFileWriter::deliverOutcomes()
{
    m_outcomes.deliver();
}
