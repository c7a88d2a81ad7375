// The overwrite question's dry run: a written file counts as changed only
// when its final bytes differ from the existing file's, also when a header
// was rewritten after the bytes behind it were counted.
#include <QtTest>

#include <fstream>

#include "file_io.h"
#include "overwrite_check.h"

using namespace splicora;

namespace {

struct Write {
    std::string bytes;
    int64_t rewriteAt = 0;  // 1-based; 0: no rewrite
    std::string rewritten;
};

}  // namespace

class OverwriteCheckTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives the existing file's text, the bytes written, a 1-based rewrite position (0
    // for none), the bytes put there, and whether the file should count as changed; for example
    // "a000efgh" with "bc" at 2 ends as "abc0efgh", still one byte off "abcdefgh".
    void finalBytesDecide_data() {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("rewriteAt");
        QTest::addColumn<QString>("rewritten");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same bytes") << "abcdefgh" << "abcdefgh" << 0 << "" << false;
        QTest::newRow("one byte differs") << "abcdefgh" << "abcdXfgh" << 0 << "" << true;
        QTest::newRow("longer") << "abcdefgh" << "abcdefghi" << 0 << "" << true;
        QTest::newRow("shorter") << "abcdefgh" << "abcdefg" << 0 << "" << true;
        QTest::newRow("header rewritten to the same")
            << "abcdefgh" << "a00defgh" << 2 << "bc" << false;
        QTest::newRow("header rewritten to other bytes")
            << "abcdefgh" << "a00defgh" << 2 << "bX" << true;
        QTest::newRow("rewrite leaves a difference behind")
            << "abcdefgh" << "a00defgX" << 2 << "bc" << true;
        QTest::newRow("rewrite covers a difference in part")
            << "abcdefgh" << "a000efgh" << 2 << "bc" << true;
        // With no file on disk there is nothing to differ from, so a new file is not counted as
        // changed.
        QTest::newRow("no existing file") << "" << "abc" << 0 << "" << false;
    }

    void finalBytesDecide() {
        QFETCH(QString, existing);
        QFETCH(QString, written);
        QFETCH(int, rewriteAt);
        QFETCH(QString, rewritten);
        QFETCH(bool, changed);
        QTemporaryDir dir;
        const std::string target = dir.filePath(QStringLiteral("out.mp3")).toStdString();
        // An empty existing string means no file at all, not an empty file.
        if (!existing.isEmpty()) std::ofstream(target, std::ios::binary) << existing.toStdString();

        // The comparing file system writes through the real one and collects, in changed(), the
        // targets whose committed bytes differ from what was there.
        window::ComparingFileSystem fs(analysis::realFileSystem());
        analysis::OpenError err;
        auto w = fs.createWriter(target, err);
        QVERIFY(w && w->canRewrite());
        const std::string bytes = written.toStdString();
        // Written in two pieces, as a copy comes in blocks.
        const size_t half = bytes.size() / 2;
        // For "abcdefgh" the halves are four bytes each; an odd length puts the extra byte in the
        // second write.
        QVERIFY(w->write(reinterpret_cast<const uint8_t*>(bytes.data()), half));
        QVERIFY(w->write(reinterpret_cast<const uint8_t*>(bytes.data()) + half, bytes.size() - half));
        if (rewriteAt) {
            const std::string r = rewritten.toStdString();
            QVERIFY(w->rewrite(rewriteAt, reinterpret_cast<const uint8_t*>(r.data()), r.size()));
        }
        // The comparison is made on the final bytes, so it must come after commit and after any
        // rewrite.
        QVERIFY(w->commit());
        QCOMPARE(fs.changed().size(), size_t(changed ? 1 : 0));
    }
};

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(OverwriteCheckTest)
#include "overwrite_check_test.moc"
