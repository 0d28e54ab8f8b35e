#pragma once
// The disk side of the image cache, kept off the UI thread: each download's chunks are appended
// to its partial file (they may be handed over from another thread than the owner's), the finished file is checked and moved into place (or removed), and the
// index is written, all on one worker thread in the order they were handed over. So a file is
// complete before it is checked, and the cache can wait for a quiet folder before it empties it.

#include <QByteArray>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>

#include "gathered_calls.h"

class QObject;

class CacheFileWriter
{
public:
    // Outcomes are handed back on the thread of `owner`, which must outlive the writer's work
    // (its owner waits for it before it goes).
    explicit CacheFileWriter(QObject *owner);
    // Waits for the work handed over.
    ~CacheFileWriter();
    CacheFileWriter(const CacheFileWriter &) = delete;
    CacheFileWriter &operator=(const CacheFileWriter &) = delete;

    // One download's partial file; what went wrong writing it is known only to the worker.
    struct Part {
        explicit Part(QString path) : path(std::move(path)) {}
        const QString path;
        QString writeError; // touched on the worker only
    };
    using PartHandle = std::shared_ptr<Part>;

    static PartHandle newPart(const QString &path) { return std::make_shared<Part>(path); }

    // What became of a finished download.
    struct Outcome {
        QString failure;          // why nothing was stored; "" when the file is in place
        bool unreadable = false;  // the answer came whole but is no picture (its failure says why)
        bool incomplete = false;  // in place, a JPEG cut short (it shows the part that arrived)
    };
    using StoredCallback = std::function<void(const Outcome &outcome)>;

    void append(const PartHandle &part, const QByteArray &chunk);
    // Checks the finished part file and renames it to `target`; with a `failure` already known,
    // or when the file is no usable image, removes it instead. `done` is then called on the
    // owner's thread with the outcome.
    void store(const PartHandle &part, const QString &target, const QString &failure, StoredCallback done);
    // Other work on the cache's files, done in the same order.
    void perform(std::function<void()> work);
    // Does `work` after everything handed over so far and returns once it is done; whatever is
    // handed over meanwhile (from another thread) waits behind it.
    void performAndWait(std::function<void()> work);
    // Returns once everything handed over is done; the outcomes of the stores may still wait
    // to be handed back.
    void waitForIdle();
    // Hands back, now, every outcome the worker has reached (otherwise handed back at the
    // owner's next turn of its event loop).
    void deliverOutcomes();

private:
    QThreadPool m_worker;
    GatheredCalls m_outcomes;
};
