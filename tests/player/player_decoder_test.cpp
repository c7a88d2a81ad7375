// The player's decoder and its timeline: exact lengths for real-encoder and
// hand-built files (one block of samples per frame header), sample-exact
// seeking, and files that cannot be read or hold no audio.
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <vector>

#include "mpeg_decoder.h"
#include "mpg123_player.h"
#include "test_support.h"

using namespace splicora::player;
using namespace splicora::player::test;

class PlayerDecoderTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void lengthIsFramesTimesBlock_data();
    void lengthIsFramesTimesBlock();
    void unreadableFileFailsOpen_data();
    void unreadableFileFailsOpen();
    void fileWithoutAudioOpensWithLengthZero_data();
    void fileWithoutAudioOpensWithLengthZero();
    void seekIsSampleExact_data();
    void seekIsSampleExact();

  private:
    QTemporaryDir m_tmp;
    QString m_junkFront, m_riffList, m_layer1, m_oneL1, m_oneL3;
};

void PlayerDecoderTest::initTestCase() {
    QVERIFY(m_tmp.isValid());
    const QByteArray mp3 = readAll(fixture("mpeg1_l3_128.mp3"));
    QVERIFY(!mp3.isEmpty());

    // 5000 bytes in front of the first frame: more than libmpg123 skips by
    // default.
    m_junkFront = m_tmp.filePath(QStringLiteral("junk_front.mp3"));
    QByteArray junk;
    while (junk.size() < 5000) junk += "not an mpeg frame, just leading bytes. ";
    junk.resize(5000);
    QVERIFY(writeAll(m_junkFront, junk + mp3));

    // A RIFF/WAVE file with a LIST chunk after the data chunk, the LIST
    // holding a copy of real frames: they must not be decoded.
    QByteArray riff = readAll(fixture("riff_l3.mp3"));
    const qsizetype data = riff.indexOf("data");
    QVERIFY(data > 0);
    const qsizetype dataSize =
        qsizetype(quint8(riff[data + 4])) | qsizetype(quint8(riff[data + 5])) << 8 |
        qsizetype(quint8(riff[data + 6])) << 16 | qsizetype(quint8(riff[data + 7])) << 24;
    QCOMPARE(data + 8 + dataSize, riff.size());  // data is the last chunk
    if (dataSize & 1) riff += '\0';
    const QByteArray frames = riff.mid(data + 8 + 2000, 4000);
    riff += "LIST" + le32(quint32(4 + frames.size())) + "INFO" + frames;
    putLe32(riff, 4, quint32(riff.size() - 8));
    m_riffList = m_tmp.filePath(QStringLiteral("riff_list.mp3"));
    QVERIFY(writeAll(m_riffList, riff));

    // MPEG-1 Layer I, 32 kb/s, 44.1 kHz, mono: 100 frames of 32 bytes whose
    // bit allocations are all zero (silence).
    QByteArray l1;
    for (int i = 0; i < 100; ++i) {
        QByteArray f(32, '\0');
        f[0] = char(0xFF);
        f[1] = char(0xFF);  // MPEG-1, Layer I, no CRC
        f[2] = char(0x10);  // 32 kb/s, 44.1 kHz, no padding
        f[3] = char(0xC0);  // mono
        l1 += f;
    }
    m_layer1 = m_tmp.filePath(QStringLiteral("layer1.mpa"));
    QVERIFY(writeAll(m_layer1, l1));

    // Streams of a single frame, which have no next header to confirm the
    // first: one of those Layer I frames, and the first audio frame of a
    // 128 kb/s file (after its Info frame; 417 bytes, 418 with padding).
    m_oneL1 = m_tmp.filePath(QStringLiteral("one_l1.mpa"));
    QVERIFY(writeAll(m_oneL1, l1.left(32)));
    const auto frameLength = [&](qsizetype at) { return 417 + ((quint8(mp3[at + 2]) >> 1) & 1); };
    const qsizetype audio = frameLength(0);
    m_oneL3 = m_tmp.filePath(QStringLiteral("one_l3.mp3"));
    QVERIFY(writeAll(m_oneL3, mp3.mid(audio, frameLength(audio))));
}

void PlayerDecoderTest::lengthIsFramesTimesBlock_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("block");  // samples per frame
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("frames");  // expected when the analysis is not asked (-1: ask it)

    QTest::newRow("lame MPEG-1 L3") << fixture("mpeg1_l3_128.mp3") << 1152 << 44100 << -1;
    QTest::newRow("lame MPEG-1 L3 mono") << fixture("mpeg1_l3_64_mono.mp3") << 1152 << 44100 << -1;
    QTest::newRow("lame with ID3v2 and ID3v1")
        << fixture("mpeg1_l3_id3.mp3") << 1152 << 44100 << -1;
    QTest::newRow("lame MPEG-2 L3") << fixture("mpeg2_l3_22k.mp3") << 576 << 22050 << -1;
    QTest::newRow("lame MPEG-2.5 L3") << fixture("mpeg25_l3_11k.mp3") << 576 << 11025 << -1;
    QTest::newRow("twolame MPEG-1 L2") << fixture("mpeg1_l2_192.mp2") << 1152 << 44100 << -1;
    QTest::newRow("ffmpeg MPEG-1 L2") << fixture("mpeg1_l2_ffmpeg.mp2") << 1152 << 44100 << -1;
    QTest::newRow("ffmpeg MPEG-2 L2") << fixture("mpeg2_l2_24k.mp2") << 1152 << 24000 << -1;
    QTest::newRow("ffmpeg RIFF L3") << fixture("riff_l3.mp3") << 1152 << 44100 << -1;
    QTest::newRow("5000 leading bytes") << m_junkFront << 1152 << 44100 << -1;
    QTest::newRow("RIFF with LIST after data") << m_riffList << 1152 << 44100 << 384;
    QTest::newRow("Layer I") << m_layer1 << 384 << 44100 << 100;
    QTest::newRow("one Layer I frame") << m_oneL1 << 384 << 44100 << 1;
    QTest::newRow("one Layer III frame") << m_oneL3 << 1152 << 44100 << 1;
}

void PlayerDecoderTest::lengthIsFramesTimesBlock() {
    QFETCH(QString, path);
    QFETCH(int, block);
    QFETCH(int, rate);
    QFETCH(int, frames);
    if (frames < 0) frames = frameCount(path);
    QVERIFY2(frames > 0, "the analysis did not complete");

    Mpg123Player player;
    QVERIFY(player.open(path));
    QCOMPARE(player.sampleRate(), rate);
    QCOMPARE(player.totalSamples(), qint64(frames) * block);
    // What the window's seconds per frame rests on.
    QCOMPARE(player.length(), double(qint64(frames) * block) / rate);

    // A straight decode yields exactly the samples that the scan promised.
    MpegDecoder dec;
    QVERIFY(dec.open(path.toStdString()));
    QCOMPARE(dec.frameCount(), qint64(frames));
    std::vector<int16_t> buf(4096 * 2);
    qint64 decoded = 0;
    for (qint64 n; (n = dec.read(buf.data(), 4096)) > 0;) decoded += n;
    QCOMPARE(decoded, qint64(frames) * block);
}

void PlayerDecoderTest::unreadableFileFailsOpen_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << m_tmp.filePath(QStringLiteral("no such file.mp3"));
    QTest::newRow("folder") << m_tmp.path();
    QTest::newRow("empty path") << QString();
}

void PlayerDecoderTest::unreadableFileFailsOpen() {
    QFETCH(QString, path);
    Mpg123Player player;
    // A file that opened before is replaced by the failure.
    QVERIFY(player.open(fixture("mpeg1_l3_128.mp3")));
    QVERIFY(player.length() > 0);
    QSignalSpy states(&player, &MediaPlayer::stateChanged);
    QVERIFY(!player.open(path));
    QCOMPARE(player.length(), 0.0);
    QCOMPARE(player.position(), 0.0);
    player.setSelectionStart(-1);
    player.setSelectionEnd(5);
    player.setPosition(1);
    player.play();  // nothing to play: no state change, no crash
    player.stop();
    QCOMPARE(states.count(), 0);
}

void PlayerDecoderTest::fileWithoutAudioOpensWithLengthZero_data() {
    QTest::addColumn<QByteArray>("bytes");
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "This is a text file that only looks like an mp3 by its name.\r\n";
    QTest::newRow("text") << text;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("PCM wave") << readAll(fixture("sine10.wav"));
}

void PlayerDecoderTest::fileWithoutAudioOpensWithLengthZero() {
    QFETCH(QByteArray, bytes);
    const QString path = m_tmp.filePath(QStringLiteral("x.mp3"));
    QVERIFY(writeAll(path, bytes));
    Mpg123Player player;
    QSignalSpy states(&player, &MediaPlayer::stateChanged);
    QVERIFY(player.open(path));
    QCOMPARE(player.length(), 0.0);
    player.play();
    QCOMPARE(states.count(), 0);
}

void PlayerDecoderTest::seekIsSampleExact_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("block");
    QTest::newRow("MPEG-1 L3") << fixture("mpeg1_l3_128.mp3") << 1152;
    QTest::newRow("MPEG-2 L3") << fixture("mpeg2_l3_22k.mp3") << 576;
    QTest::newRow("MPEG-2.5 L3") << fixture("mpeg25_l3_11k.mp3") << 576;
    QTest::newRow("MPEG-1 L2 mono") << fixture("mpeg1_l2_ffmpeg.mp2") << 1152;
    QTest::newRow("RIFF L3") << fixture("riff_l3.mp3") << 1152;
}

void PlayerDecoderTest::seekIsSampleExact() {
    QFETCH(QString, path);
    QFETCH(int, block);
    MpegDecoder dec;
    QVERIFY(dec.open(path.toStdString()));
    const int ch = dec.channels();
    const qint64 total = dec.totalSamples();
    std::vector<int16_t> all(size_t(total * ch));
    QCOMPARE(dec.read(all.data(), total), total);

    // Frame starts (what the window seeks to) and points inside frames, in
    // the sine, forwards and backwards.
    const qint64 frames = total / block;
    const qint64 targets[] = {100 * qint64(block),  37 * qint64(block) + 17,
                              (frames / 2) * block, (frames - 20) * block + block / 2,
                              60 * qint64(block),   61 * qint64(block) - 1};
    constexpr qint64 kCompare = 2000;
    for (const qint64 t : targets) {
        QVERIFY(dec.seek(t));
        QCOMPARE(dec.tell(), t);
        std::vector<int16_t> got(size_t(kCompare * ch));
        QCOMPARE(dec.read(got.data(), kCompare), kCompare);
        // The synthesis filter restarts after a jump, which may move a value
        // by a unit or two; a sample out of place would differ by hundreds.
        int worst = 0;
        for (qint64 i = 0; i < kCompare * ch; ++i)
            worst = std::max(worst, std::abs(int(got[size_t(i)]) - int(all[size_t(t * ch + i)])));
        QVERIFY2(worst <= 4, qPrintable(QStringLiteral("seek to %1: off by %2").arg(t).arg(worst)));
        int shifted = 0;
        for (qint64 i = 0; i < kCompare * ch; ++i)
            shifted = std::max(shifted,
                               std::abs(int(got[size_t(i)]) - int(all[size_t((t + 1) * ch + i)])));
        QVERIFY2(shifted > 50, "the comparison cannot tell a one-sample shift");
    }
}

QTEST_MAIN(PlayerDecoderTest)
#include "player_decoder_test.moc"
