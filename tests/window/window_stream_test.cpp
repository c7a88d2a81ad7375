// Files the analysis refuses, with the recording fake player: a VBR file
// made by the real encoder and a file over 2 GiB (a file system that shows a
// 2 GiB run of frames without any on disk) keep the analysis's lines, then go
// on with the stream model: one line with the frame count, the average
// bitrate and the exact length; the range controls and previews work, the
// cut and write-back buttons stay disabled.
#include <QtTest>
#include <cstring>

#include "fake_media_player.h"
#include "file_io.h"
#include "range_rules.h"
#include "spin_control.h"
#include "window_fixture.h"

using namespace splicora;
using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::FakeMediaPlayer;

namespace {

// A file of frames from 1 to `size` bytes, frame after frame, without a
// byte of it stored.
class RepeatedFrameReader : public analysis::ByteReader {
  public:
    RepeatedFrameReader(QByteArray frame, int64_t size) : m_frame(std::move(frame)), m_size(size) {}
    int64_t size() const override { return m_size; }
    bool read(int64_t pos, uint8_t* out, size_t n) override {
        if (pos < 1 || pos - 1 + int64_t(n) > m_size) return false;
        int64_t o = pos - 1;
        const int64_t len = m_frame.size();
        for (size_t done = 0; done < n;) {
            const int64_t at = o % len;
            const size_t step = std::min<size_t>(n - done, size_t(len - at));
            std::memcpy(out + done, m_frame.constData() + at, step);
            done += step;
            o += int64_t(step);
        }
        return true;
    }

  private:
    QByteArray m_frame;
    int64_t m_size;
};

// The real file system, but one name reads as the repeated frames.
class BigFileSystem : public analysis::FileSystem {
  public:
    std::string bigPath;
    int64_t bigSize = 0;
    std::unique_ptr<analysis::ByteReader> openReader(const std::string& path,
                                                     analysis::OpenError& err) override {
        if (path == bigPath)
            return std::make_unique<RepeatedFrameReader>(frame(kL3Header, 417), bigSize);
        return real().openReader(path, err);
    }
    std::unique_ptr<analysis::ByteWriter> createWriter(const std::string& target,
                                                       analysis::OpenError& err) override {
        return real().createWriter(target, err);
    }
    bool sameFile(const std::string& a, const std::string& b) override {
        return real().sameFile(a, b);
    }
    bool exists(const std::string& path) override { return real().exists(path); }

  private:
    static analysis::FileSystem& real() { return analysis::realFileSystem(); }
};

}  // namespace

class WindowStreamTest : public WindowFixture {
    Q_OBJECT

  private:
    QString m_vbr;

    QStringList logLines(Form1& form) {
        return pane(form, "Text2").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        writeAudioFiles();
        // Four seconds of a tone in noise at lame -V2: the frames' bitrates vary.
        const QString wav = m_dir.filePath(QStringLiteral("v.wav"));
        m_vbr = m_dir.filePath(QStringLiteral("v.mp3"));
        QCOMPARE(
            runProgram(QStringLiteral("ffmpeg"),
                       {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=4", "-f", "lavfi", "-i", "anoisesrc=d=4:a=0.3",
                        "-filter_complex", "[0][1]amix=inputs=2", "-ac", "2", "-ar", "44100", wav}),
            0);
        QCOMPARE(runProgram(QStringLiteral("lame"), {"--quiet", "-V2", wav, m_vbr}), 0);
    }

    // The analysis's own lines first, its VBR line among them; then the
    // stream model's line, the range over every frame, previews on the
    // player, and the cut and write-back buttons disabled.
    void vbrFileGoesOnWithTheStreamModel() {
        FakeMediaPlayer player;
        player.lengthValue = 4.0;
        Form1 form(&player, options());
        dropFiles(form, {m_vbr});
        const QStringList lines = logLines(form);
        QVERIFY(lines.contains(QStringLiteral("VBR(可変ビットレート)の可能性があります。")));
        const stream::Stream* s = form.streamModel();
        QVERIFY(s);
        QVERIFY(s->vbr());
        const int32_t n = int32_t(s->frameCount());
        QVERIFY(n > 100);
        QVERIFY2(
            lines.last().startsWith(
                QStringLiteral("フレーム単位で読み込みました。総フレーム数 %1、平均ビットレート ")
                    .arg(n)),
            qPrintable(lines.last()));
        QVERIFY(lines.last().endsWith(QStringLiteral("kb/s、演奏時間 0:00:04.000")));
        QCOMPARE(enabledCount(form), 10);
        QVERIFY(!control<QPushButton>(form, "Command6")->isEnabled());
        QVERIFY(!control<QPushButton>(form, "Command3")->isEnabled());
        QCOMPARE(control<SpinControl>(form, "UpDown4")->maximum(), n);
        QCOMPARE(form.secPerFrame(), 4.0 / n);
        control<SpinControl>(form, "UpDown3")->setValue(10);
        control<SpinControl>(form, "UpDown4")->setValue(20);
        player.clear();
        QTest::mouseClick(control<QPushButton>(form, "Command8"), Qt::LeftButton);
        QVERIFY(player.calls.contains(QStringLiteral("play")));
        QVERIFY(player.calls.contains(QStringLiteral("selectionEnd=") +
                                      QString::number(20 * 4.0 / n, 'g', 17)));

        // The next file the analysis takes whole goes its own road again.
        dropFiles(form, {m_plain});
        QVERIFY(!form.streamModel());
        QCOMPARE(enabledCount(form), 12);
    }

    // A file under 2 s whose second frame has another bitrate: the analysis
    // logs its VBR line and still counts as complete with two frames; its
    // lines stay, the model's line follows, and the controls are the model's.
    void shortVbrFileCompleteForTheAnalysisGoesOn() {
        FakeMediaPlayer player;
        player.lengthValue = 0.05;
        Form1 form(&player, options());
        const char rate320[4] = {char(0xFF), char(0xFB), char(0xE0), char(0x64)};
        const QString odd = writeFile(m_dir, QStringLiteral("odd.mp3"),
                                      l3Frames(1) + frame(rate320, 1044) + QByteArray(2000, 'x'));
        dropFiles(form, {odd});
        const QStringList lines = logLines(form);
        const qsizetype vbr =
            lines.indexOf(QStringLiteral("VBR(可変ビットレート)の可能性があります。"));
        QVERIFY(vbr >= 0);
        QCOMPARE(lines[vbr + 1], QStringLiteral("フレーム解析終了"));
        QVERIFY(lines.last().startsWith(
            QStringLiteral("フレーム単位で読み込みました。総フレーム数 2、")));
        QCOMPARE(control<SpinControl>(form, "UpDown4")->maximum(), 2);
        QCOMPARE(enabledCount(form), 10);
    }

    // Over 2 GiB: the analysis's refusal line stays; the player is handed
    // the file only after the model has read it.
    void fileOver2GiBGoesOnWithTheStreamModel() {
        BigFileSystem fs;
        const QString big = writeFile(m_dir, QStringLiteral("big.mp3"), {});
        fs.bigPath = big.toStdString();
        const int64_t frames = (int64_t{1} << 31) / 417 + 2;
        fs.bigSize = frames * 417;
        FakeMediaPlayer player;
        player.lengthValue = double(frames) * 1152 / 44100;
        Form1Options o = options();
        o.fileSystem = &fs;
        Form1 form(&player, o);
        dropFiles(form, {big});
        const QStringList lines = logLines(form);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("ファイルサイズが2GB(2147483647バイト)を超えているため、"
                                          "解析できません。"));
        QCOMPARE(lines[1],
                 QStringLiteral("フレーム単位で読み込みました。総フレーム数 %1、平均ビット"
                                "レート %2kb/s、演奏時間 %3")
                     .arg(frames)
                     .arg(form.streamModel()->averageBitrateKbps(), 0, 'f', 1)
                     .arg(exactTimeText(double(frames) * 1152 / 44100)));
        QCOMPARE(player.calls.first(), QStringLiteral("open ") + big);
        QCOMPARE(enabledCount(form), 10);
        QCOMPARE(control<SpinControl>(form, "UpDown4")->maximum(), int32_t(frames));
        QVERIFY(!control<QPushButton>(form, "Command6")->isEnabled());
    }
};

QTEST_MAIN(WindowStreamTest)
#include "window_stream_test.moc"
