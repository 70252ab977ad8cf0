// SPDX-License-Identifier: Apache-2.0

#include "util/heap_tuning.h"

#include <QTest>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define CORVALA_OWN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVALA_OWN_MALLOC 1
#endif
#endif

class TestHeapTuning : public QObject {
    Q_OBJECT

private slots:
    // The C library raises its threshold for taking blocks from the system
    // past every such block freed: after one large picture is freed, later
    // ones would come from the heap and leave holes there when freed.
    void largeBlocksStillComeFromTheSystemAfterOneIsFreed() {
#if !defined(__GLIBC__) || defined(CORVALA_OWN_MALLOC)
        QSKIP("only the GNU C library's own allocator is tuned");
#else
        limitHeapGrowth();
        const size_t bigBlock = 4 * 1024 * 1024;
        void *big = std::malloc(bigBlock);
        QVERIFY(big);
        std::memset(big, 1, bigBlock);
        std::free(big);

        const size_t block = 512 * 1024;
        const size_t before = mallinfo2().hblkhd;
        void *picture = std::malloc(block);
        QVERIFY(picture);
        const size_t during = mallinfo2().hblkhd;
        std::free(picture);
        QVERIFY2(during >= before + block, "a 512 KB block came from the heap");
        QCOMPARE(mallinfo2().hblkhd, before);
#endif
    }
};

QTEST_APPLESS_MAIN(TestHeapTuning)
#include "tst_heap_tuning.moc"
