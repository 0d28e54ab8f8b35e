#include "cache_file_writer.h"

#include "image_file_check.h"

#include <QFile>
#include <QObject>
#include <QSemaphore>

namespace {

// What became of the part file: kept under `target`, or why not.
CacheFileWriter::Outcome moveIntoPlace(const CacheFileWriter::Part &part, const QString &target, const QString &failure)
{
    if (!failure.isEmpty())
        return {failure};
    if (!part.writeError.isEmpty())
        return {part.writeError};
    // A whole answer without a byte never made a file.
    if (!QFile::exists(part.path))
        return {QStringLiteral("Empty image"), true};
    const ImageFileCheck::Verdict verdict = ImageFileCheck::check(part.path);
    if (!verdict.problem.isEmpty())
        return {verdict.problem, true};
    QFile::remove(target);
    if (!QFile::rename(part.path, target))
        return {QStringLiteral("Could not store the image in the cache")};
    return {QString(), false, verdict.incomplete};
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

void CacheFileWriter::store(const PartHandle &part, const QString &target, const QString &failure, StoredCallback done)
{
    m_worker.start([this, part, target, failure, done = std::move(done)] {
        const Outcome outcome = moveIntoPlace(*part, target, failure);
        // A failed download leaves nothing behind (one refused before it started has no file).
        if (!outcome.failure.isEmpty() && !part->path.isEmpty())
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
