// A large block freed must not make later large blocks come from the arenas, where their
// memory would stay with the process after they are freed.
#include "memory_tuning.h"

#include <QTest>
#include <cstdlib>
#include <malloc.h>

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
};

QTEST_APPLESS_MAIN(TestMemoryTuning)
#include "tst_memory_tuning.moc"
