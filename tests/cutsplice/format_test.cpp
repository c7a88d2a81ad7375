// The format code under the write-back: both CRC-16s, the metadata frame and
// its encoder tag on real encoder output, the trailing tags editors append,
// and the Layer III side information of frames with and without CRC.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "crc16.h"
#include "info_frame.h"
#include "layer3_side_info.h"
#include "seam_test_util.h"

using namespace splicora;
using namespace splicora::cutsplice;
using namespace splicora::stream;
using namespace splicora::testing;

TEST(Crc16, KnownCheckValuesAndPiecewiseFeeding) {
    EXPECT_EQ(crc16Reflected(bytesOf("123456789")), 0xBB3D);
    EXPECT_EQ(crc16Frame(bytesOf("123456789")), 0xAEE7);
    // The sixteen-bytes-a-step path gives the same as feeding any split.
    Bytes data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 37 + i / 7);
    const uint16_t whole = crc16Reflected(bytesOf(std::string_view(data)));
    for (size_t split :
         {size_t{0}, size_t{1}, size_t{7}, size_t{15}, size_t{17}, size_t{500}, size_t{999}}) {
        const std::string_view v(data);
        EXPECT_EQ(
            crc16Reflected(bytesOf(v.substr(split)), crc16Reflected(bytesOf(v.substr(0, split)))),
            whole)
            << split;
    }
}

// The CRC bit by bit, as its definition reads.
uint16_t crc16ReflectedBitByBit(std::span<const uint8_t> bytes, uint16_t crc) {
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// Long runs take the folding way where the processor has it: every length
// around its steps (64 bytes at once, then 16, then the last few by the
// tables), from any start, gives the definition's value.
TEST(Crc16, LongRunsAgreeWithTheDefinition) {
    Bytes data;
    for (int i = 0; i < 4096; ++i) data += static_cast<char>((i * 2654435761u) >> 13);
    const auto all = bytesOf(std::string_view(data));
    for (size_t n : {size_t{255}, size_t{256}, size_t{257}, size_t{271}, size_t{319}, size_t{320},
                     size_t{383}, size_t{1000}, size_t{4095}}) {
        for (uint16_t start : {uint16_t{0}, uint16_t{0xFFFF}, uint16_t{0x1234}}) {
            const auto run = all.subspan(4096 - n);
            EXPECT_EQ(crc16Reflected(run, start), crc16ReflectedBitByBit(run, start))
                << n << " " << start;
        }
    }
}

class EncoderFiles : public SeamFiles, public ::testing::WithParamInterface<const char*> {};

// What the encoders wrote into their metadata frame agrees with the file:
// the frames field counts the audio frames, the music CRC covers them, the
// music length runs from the metadata frame to the last audio byte, and the
// tag CRC holds. Also after an update of every field.
TEST_P(EncoderFiles, MetadataFrameAgreesWithTheFileAndSurvivesAnUpdate) {
    const Walked w = Walked::file(fixture(GetParam()));
    ASSERT_GT(w.frames.size(), 100u) << GetParam();
    const auto m = findMetadataFrame(w.frame(0));
    ASSERT_TRUE(m) << GetParam();
    EXPECT_NE(m->kind, MetadataKind::Vbri);
    ASSERT_TRUE(m->frames && m->tag);
    EXPECT_EQ(*m->frames, w.frames.size() - 1) << GetParam();
    EXPECT_TRUE(m->tag->tagCrcValid);
    const auto all = bytesOf(std::string_view(w.bytes));
    const auto audio = all.subspan(static_cast<size_t>(w.frames[1]),
                                   static_cast<size_t>(w.audioEnd - w.frames[1]));
    EXPECT_EQ(m->tag->musicCrc, crc16Reflected(audio)) << GetParam();
    EXPECT_EQ(m->tag->musicLength, static_cast<uint32_t>(w.audioEnd - w.audioStart)) << GetParam();
    EXPECT_GT(m->tag->encoderDelay, 0);
    // No frame but the first is a metadata frame.
    for (size_t k = 1; k < w.frames.size(); ++k) ASSERT_FALSE(findMetadataFrame(w.frame(k))) << k;

    Bytes frame(reinterpret_cast<const char*>(w.frame(0).data()), w.frame(0).size());
    std::array<uint8_t, 100> toc{};
    toc.fill(7);
    applyMetadataUpdate(
        bytesOf(frame), *m,
        {.frames = 1234, .bytes = 56789, .toc = toc, .musicLength = 99999, .musicCrc = 0x1234});
    const auto updated = findMetadataFrame(bytesOf(std::string_view(frame)));
    ASSERT_TRUE(updated && updated->tag);
    EXPECT_EQ(updated->frames, 1234u);
    EXPECT_EQ(updated->bytes, 56789u);
    EXPECT_EQ(static_cast<uint8_t>(frame[static_cast<size_t>(m->tocOffset) + 50]), 7);
    EXPECT_EQ(updated->tag->musicLength, 99999u);
    EXPECT_EQ(updated->tag->musicCrc, 0x1234);
    EXPECT_TRUE(updated->tag->tagCrcValid);
    EXPECT_EQ(updated->tag->encoderDelay, m->tag->encoderDelay);
    EXPECT_EQ(updated->tag->encoderPadding, m->tag->encoderPadding);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EncoderFiles,
                         ::testing::Values("lame128.mp3", "lame128_crc.mp3", "lame_vbr.mp3",
                                           "ffmpeg128.mp3", "real/mpeg1_l3_64_mono.mp3",
                                           "real/mpeg25_l3_11k.mp3"));

TEST(MetadataFrame, AudioFramesAndOtherLayersHaveNone) {
    Bytes frame = makeFrame(kL3Header, kL3FrameLen, 3);
    EXPECT_FALSE(findMetadataFrame(bytesOf(std::string_view(frame))));
    // "Info" at the side-information offset of a Layer II frame is audio data.
    Bytes layer2 = makeFrame(Bytes("\xFF\xFD\x94\x44", 4), 600, 1);
    layer2.replace(36, 4, "Info");
    EXPECT_FALSE(findMetadataFrame(bytesOf(std::string_view(layer2))));
    // A VBRI header sits 32 bytes after the header whatever the channel mode.
    frame.replace(36, 4, "VBRI");
    const auto vbri = findMetadataFrame(bytesOf(std::string_view(frame)));
    ASSERT_TRUE(vbri);
    EXPECT_EQ(vbri->kind, MetadataKind::Vbri);
}

// Every frame CRC lame wrote is the one computed here; a silenced frame reads
// main_data_begin 0 and part2_3_length 0 everywhere, with a CRC that holds.
TEST_F(SeamFiles, FrameCrcAndSilencing) {
    const Walked w = Walked::file(fixture("lame128_crc.mp3"));
    int reservoirUsers = 0;
    for (size_t k = 1; k < w.frames.size(); ++k) {
        const auto f = w.frame(k);
        const FrameHeader h = *parseFrameHeader(f);
        ASSERT_TRUE(h.hasCrc);
        ASSERT_EQ(layer3FrameCrc(f, h), (f[4] << 8) | f[5]) << k;
        reservoirUsers += mainDataBegin(f, h) > 0;
    }
    EXPECT_GT(reservoirUsers, 10);
    Bytes frame(reinterpret_cast<const char*>(w.frame(300).data()), w.frame(300).size());
    const FrameHeader h = *parseFrameHeader(bytesOf(std::string_view(frame)));
    silenceFrame(bytesOf(frame), h);
    const auto f = bytesOf(std::string_view(frame));
    EXPECT_EQ(mainDataBegin(f, h), 0);
    for (int gr = 0; gr < 2; ++gr)
        for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(part23Length(f, h, gr, ch), 0);
    EXPECT_EQ(layer3FrameCrc(f, h), (f[4] << 8) | f[5]);
    // The main data stays for the frames that read it.
    EXPECT_EQ(frame.substr(38),
              Bytes(reinterpret_cast<const char*>(w.frame(300).data()) + 38, frame.size() - 38));
}

TEST(SideInfo, FieldsOfEveryVersionAndChannelMode) {
    // Side information with main_data_begin all ones and part2_3_length of the
    // last granule/channel all ones, everything else zero.
    struct Case {
        const char* header;
        int sideInfo, maxBegin, lastGranule, lastChannel, part23Bit;
    };
    const Case cases[] = {
        {"\xFF\xFB\x90\x44", 32, 511, 1, 1, 20 + 3 * 59},  // MPEG-1 joint stereo
        {"\xFF\xFB\x90\xC4", 17, 511, 1, 0, 18 + 1 * 59},  // MPEG-1 mono
        {"\xFF\xF3\x90\x44", 17, 255, 0, 1, 10 + 1 * 63},  // MPEG-2 stereo
        {"\xFF\xE3\x90\xC4", 9, 255, 0, 0, 9},             // MPEG-2.5 mono
    };
    for (const Case& c : cases) {
        Bytes frame = makeFrame(Bytes(c.header, 4), 200, 0);
        std::fill(frame.begin() + 4, frame.begin() + 4 + c.sideInfo, '\0');
        const FrameHeader h = *parseFrameHeader(bytesOf(std::string_view(frame)));
        ASSERT_EQ(h.sideInfoLength, c.sideInfo) << c.part23Bit;
        const auto setBits = [&](int bit, int count) {
            for (int i = bit; i < bit + count; ++i)
                frame[4 + i / 8] |= static_cast<char>(0x80 >> (i % 8));
        };
        setBits(0, c.maxBegin == 511 ? 9 : 8);
        setBits(c.part23Bit, 12);
        const auto f = bytesOf(std::string_view(frame));
        EXPECT_EQ(mainDataBegin(f, h), c.maxBegin);
        EXPECT_EQ(maxMainDataBegin(h), c.maxBegin);
        EXPECT_EQ(part23Length(f, h, c.lastGranule, c.lastChannel), 4095) << c.part23Bit;
        EXPECT_EQ(part23Length(f, h, 0, 0), c.lastGranule + c.lastChannel == 0 ? 4095 : 0);
    }
}

TEST(EditorTags, Id3v2Length) {
    EXPECT_EQ(
        analysis::id3v2Length(bytesOf(std::string_view("ID3\x04\x00\x00\x00\x00\x02\x01", 10))),
        10 + 257);
    // The footer flag adds ten bytes.
    EXPECT_EQ(
        analysis::id3v2Length(bytesOf(std::string_view("ID3\x04\x00\x10\x00\x00\x00\x05", 10))),
        25);
    // A size byte with its top bit set is not syncsafe: not a tag.
    EXPECT_FALSE(
        analysis::id3v2Length(bytesOf(std::string_view("ID3\x04\x00\x00\x00\x00\x80\x01", 10))));
    EXPECT_FALSE(analysis::id3v2Length(bytesOf(std::string_view("ID3\x04\x00", 5))));
}

// The tags at the end, peeled one by one as the write-back does.
TEST(EditorTags, TrailingTagsArePeeledFromTheEnd) {
    const Bytes audio = makeSource("", 20, "").bytes;
    const auto le32 = [](uint32_t v) {
        return Bytes{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
    };
    // An APEv2 tag: optional 32-byte header, the items, the 32-byte footer.
    const auto ape = [&](const Bytes& items, bool header) {
        const auto block = [&](uint32_t flags) {
            return "APETAGEX" + le32(2000) + le32(static_cast<uint32_t>(items.size() + 32)) +
                   le32(1) + le32(flags) + Bytes(8, '\0');
        };
        constexpr uint32_t kHasHeader = 0x80000000, kIsHeader = 0x20000000;
        return (header ? block(kHasHeader | kIsHeader) : Bytes()) + items +
               block(header ? kHasHeader : 0);
    };
    const Bytes lyrics2 = "LYRICSBEGININD00002" + Bytes("10") + "LYR00005hello";
    const auto digits6 = [](size_t n) {
        std::string s = std::to_string(n);
        return std::string(6 - s.size(), '0') + s;
    };
    const Bytes lyrics2Tag = lyrics2 + digits6(lyrics2.size()) + "LYRICS200";
    const Bytes lyrics1Tag = "LYRICSBEGIN" + Bytes(300, 'x') + "LYRICSEND";
    const Bytes id3Appended = Bytes("ID3\x04\x00\x10\x00\x00\x00\x05", 10) + "abcde" +
                              Bytes("3DI\x04\x00\x10\x00\x00\x00\x05", 10);
    struct Case {
        const char* name;
        std::vector<Bytes> tags;          // in file order
        std::vector<TrailingKind> kinds;  // peeled from the end
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"ID3v1", {id3v1Tag()}, {TrailingKind::Id3v1}},
        {"APEv2 with header, ID3v1",
         {ape("items", true), id3v1Tag()},
         {TrailingKind::Id3v1, TrailingKind::Apev2}},
        {"APEv2 without header", {ape("0123456789", false)}, {TrailingKind::Apev2}},
        {"Lyrics3 v2, ID3v1",
         {lyrics2Tag, id3v1Tag()},
         {TrailingKind::Id3v1, TrailingKind::Lyrics3}},
        {"Lyrics3 v1", {lyrics1Tag}, {TrailingKind::Lyrics3}},
        {"appended ID3v2", {id3Appended}, {TrailingKind::Id3v2Footer}},
    };
    for (const Case& c : cases) {
        Bytes file = audio;
        for (const Bytes& t : c.tags) file += t;
        std::vector<TrailingKind> kinds;
        int64_t end = static_cast<int64_t>(file.size());
        while (auto t = trailingTag(
                   bytesOf(std::string_view(file).substr(0, static_cast<size_t>(end))), end)) {
            kinds.push_back(t->kind);
            end -= t->length;
        }
        EXPECT_EQ(kinds, c.kinds) << c.name;
        EXPECT_EQ(end, static_cast<int64_t>(audio.size())) << c.name;
    }
    // A tag longer than the data before its end is not taken.
    const Bytes bogus = ape("items", false);
    EXPECT_FALSE(trailingTag(bytesOf(std::string_view(bogus).substr(20)), 20));
}
