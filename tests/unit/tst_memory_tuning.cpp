// A large block freed must not make later large blocks come from the arenas, where their
// memory would stay with the process after they are freed; and what small blocks free in the
// middle of an arena goes back to the system when asked, now or soon after; and a closing
// screen's pictures, which Qt Quick would keep, go with it.
#include "memory_tuning.h"
#include "resident_memory.h"

#include <QFile>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include <cstdlib>
#include <malloc.h>

namespace {

// 48 MiB of 16 KiB blocks, written to, then all freed but the last, which keeps the arena's
// top in use: the freed pages stay with the process until they are given back.
void *fragmentArena()
{
    constexpr int kBlocks = 3072;
    std::vector<void *> blocks(kBlocks);
    for (void *&block : blocks) {
        block = std::malloc(16 << 10);
        std::memset(block, 1, 16 << 10);
    }
    for (int i = 0; i < kBlocks - 1; ++i)
        std::free(blocks[i]);
    return blocks.back();
}

// Paints a picture for any address and counts the times it is asked.
class CountingProvider : public QQuickImageProvider
{
public:
    CountingProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &, QSize *size, const QSize &) override
    {
        ++asked;
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::red);
        if (size)
            *size = image.size();
        return image;
    }
    std::atomic<int> asked{0};
};

} // namespace

class TestMemoryTuning : public QObject
{
    Q_OBJECT

private slots:
    void largeBlocksStayMappedAfterALargerOneIsFreed()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer replaces the allocator");
#endif
        MemoryTuning::keepLargeBlocksMapped();
        // Without the fixed threshold, freeing this 8 MiB mapping raises glibc's threshold to
        // 8 MiB and the blocks below would be carved out of the heap.
        void *large = std::malloc(8 << 20);
        QVERIFY(large);
        static_cast<char *>(large)[0] = 1;
        std::free(large);

        for (const size_t size : {size_t(1 << 20), size_t(4 << 20)}) {
            const size_t mappedBefore = mallinfo2().hblkhd;
            void *block = std::malloc(size);
            QVERIFY(block);
            const size_t mappedWith = mallinfo2().hblkhd;
            std::free(block);
            const size_t mappedAfter = mallinfo2().hblkhd;
            QVERIFY2(mappedWith >= mappedBefore + size, qPrintable(QStringLiteral("%1 bytes were not mapped").arg(size)));
            QCOMPARE(mappedAfter, mappedBefore);
        }
        // Small blocks still come from the arenas.
        const size_t mappedBefore = mallinfo2().hblkhd;
        void *small = std::malloc(MemoryTuning::kLargeBlockBytes / 4);
        QCOMPARE(mallinfo2().hblkhd, mappedBefore);
        std::free(small);
    }

    void freedMemoryIsGivenBack_data()
    {
        using MemoryTuning::kAfterPictureDelayMs;
        using MemoryTuning::kGiveBackDelayMs;
        QTest::addColumn<bool>("soon");
        QTest::addColumn<bool>("fromWorker");
        QTest::addColumn<QList<int>>("delays"); // the waits asked, in order
        QTest::addColumn<int>("wait");          // the one that holds
        QTest::addRow("now") << false << false << QList<int>{} << 0;
        QTest::addRow("soon, on a pool thread") << true << false << QList<int>{kGiveBackDelayMs, kGiveBackDelayMs}
                                                << kGiveBackDelayMs;
        // An image thread asks when it has finished a picture.
        QTest::addRow("soon, asked from another thread")
            << true << true << QList<int>{kAfterPictureDelayMs, kAfterPictureDelayMs} << kAfterPictureDelayMs;
        // A picture decoded while a closed viewer's wait runs does not cut that wait short.
        QTest::addRow("a shorter wait asked later") << true << false << QList<int>{kGiveBackDelayMs, kAfterPictureDelayMs}
                                                    << kGiveBackDelayMs;
    }

    void freedMemoryIsGivenBack()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer replaces the allocator");
#endif
        QFETCH(bool, soon);
        QFETCH(bool, fromWorker);
        QFETCH(QList<int>, delays);
        QFETCH(int, wait);
        if (ResidentMemory::privateBytes() < 0)
            QSKIP("no /proc/self/smaps_rollup");
        void *kept = fragmentArena();
        const qint64 held = ResidentMemory::privateBytes();
        if (soon) {
            QElapsedTimer clock;
            clock.start();
            const auto ask = [&delays] {
                for (int delay : delays) // calls in between wait together
                    MemoryTuning::giveBackFreedMemorySoon(MemoryTuning::Pictures::Keep, delay);
            };
            if (fromWorker) {
                std::thread worker(ask);
                worker.join();
            } else {
                ask();
            }
            QTRY_VERIFY2_WITH_TIMEOUT(held - ResidentMemory::privateBytes() > (32 << 20), "the freed blocks stayed", 10000);
            // A coarse timer may fire up to 5 % early.
            QVERIFY2(clock.elapsed() >= wait * 9 / 10, qPrintable(QString::number(clock.elapsed())));
        } else {
            MemoryTuning::giveBackFreedMemory();
            QVERIFY2(held - ResidentMemory::privateBytes() > (32 << 20),
                     qPrintable(QStringLiteral("private %1 MB before, %2 MB after").arg(held >> 20).arg(ResidentMemory::privateBytes() >> 20)));
        }
        std::free(kept);
    }

    void closedScreensPicturesAreDropped_data()
    {
        QTest::addColumn<bool>("drop");
        // Qt Quick keeps a picture no Image shows for a later Image of the same address...
        QTest::addRow("kept") << false;
        // ...unless a closing screen asks for its pictures to go with the freed memory.
        QTest::addRow("dropped") << true;
    }

    void closedScreensPicturesAreDropped()
    {
        QFETCH(bool, drop);
        QQmlEngine engine;
        auto *provider = new CountingProvider;
        engine.addImageProvider(QStringLiteral("counting"), provider);
        QQuickWindow window;
        const QString address = QStringLiteral("image://counting/%1").arg(drop ? "dropped" : "kept");
        const auto show = [&] {
            QQmlComponent component(&engine);
            component.setData(QStringLiteral("import QtQuick\nImage { source: \"%1\" }").arg(address).toUtf8(), QUrl());
            auto *image = qobject_cast<QQuickItem *>(component.create());
            if (image)
                image->setParentItem(window.contentItem());
            return image;
        };
        QQuickItem *first = show();
        QVERIFY(first);
        QTRY_COMPARE(first->property("status").toInt(), 1); // Image.Ready
        delete first;

        MemoryTuning::giveBackFreedMemorySoon(drop ? MemoryTuning::Pictures::DropUnused : MemoryTuning::Pictures::Keep);
        QTest::qWait(MemoryTuning::kGiveBackDelayMs + 200);
        QQuickItem *second = show();
        QVERIFY(second);
        QTRY_COMPARE(second->property("status").toInt(), 1);
        QCOMPARE(provider->asked.load(), drop ? 2 : 1);
        delete second;
    }
};

QTEST_MAIN(TestMemoryTuning)
#include "tst_memory_tuning.moc"
