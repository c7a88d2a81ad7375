// The text fields of ID3v2 (2.2, 2.3, 2.4) and ID3v1 tags, on hand-built tags
// that show each encoding and each way a tag hides its frames.
#include "tag_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace splicora::stream;
using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes syncsafe(size_t n) {
    return {uint8_t((n >> 21) & 0x7F), uint8_t((n >> 14) & 0x7F), uint8_t((n >> 7) & 0x7F),
            uint8_t(n & 0x7F)};
}

// A tag of the given version and flags around frames.
Bytes tag(int version, uint8_t flags, const Bytes& frames) {
    Bytes t = bytes("ID3");
    t.push_back(uint8_t(version));
    t.push_back(0);
    t.push_back(flags);
    const Bytes size = syncsafe(frames.size());
    t.insert(t.end(), size.begin(), size.end());
    t.insert(t.end(), frames.begin(), frames.end());
    return t;
}

Bytes frame(int version, const std::string& id, const Bytes& body, uint8_t format = 0) {
    Bytes f = bytes(id);
    const size_t n = body.size();
    if (version == 2) {
        f.insert(f.end(), {uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    } else {
        const Bytes size =
            version == 4 ? syncsafe(n)
                         : Bytes{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        f.insert(f.end(), size.begin(), size.end());
        f.insert(f.end(), {0, format});
    }
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// What a writer stores for an unsynchronised tag: a zero after every 0xFF.
Bytes unsynchronised(const Bytes& frames) {
    Bytes out;
    for (const uint8_t b : frames) {
        out.push_back(b);
        if (b == 0xFF) out.push_back(0);
    }
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(TagFields, Id3v2VersionsAndEncodings) {
    // "Ré" in UTF-16 little-endian with its byte-order mark; "Ø" big-endian.
    const Bytes utf16le = {1, 0xFF, 0xFE, 'R', 0, 0xE9, 0, 0, 0};
    const Bytes utf16be = {2, 0, 0xD8};
    const struct {
        const char* name;
        Bytes tag;
        TagFields want;
    } cases[] = {
        {"2.2, Latin-1",
         tag(2, 0,
             frame(2, "TT2", Bytes{0, 'A', 0xE9}) + frame(2, "TRK",
                                                          bytes("\0"
                                                                "7"s))),
         {"Aé", "", "", "7"}},
        {"2.3, UTF-16 with BOM and big-endian",
         tag(3, 0, frame(3, "TPE1", utf16le) + frame(3, "TALB", utf16be)),
         {"", "Ré", "Ø", ""}},
        {"2.4, UTF-8 with a data length indicator",
         tag(4, 0,
             frame(4, "TIT2",
                   Bytes{0, 0, 0, 4} + bytes("\x03"
                                             "Ünï"),
                   0x01)),
         {"Ünï", "", "", ""}},
        // Tag-level unsynchronisation: 0xFF 0x00 inside the frames stands for 0xFF.
        {"2.3 unsynchronised",
         tag(3, 0x80, unsynchronised(frame(3, "TIT2", Bytes{0, 0xFF, 'x'}))),
         {"\xC3\xBFx", "", "", ""}},
        // The padding after the frames ends them; a frame cut off by the read is left out.
        {"padding, then nothing",
         tag(3, 0, frame(3, "TIT2", bytes("\0T"s)) + Bytes(20, 0)),
         {"T", "", "", ""}},
        {"compressed frame left out", tag(3, 0, frame(3, "TIT2", bytes("\0zz"s), 0x80)), {}},
        {"not a tag", bytes("ID2\x03\0\0\0\0\0\0"s), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TagFields f = id3v2Fields(c.tag);
        EXPECT_EQ(f.title, c.want.title);
        EXPECT_EQ(f.artist, c.want.artist);
        EXPECT_EQ(f.album, c.want.album);
        EXPECT_EQ(f.track, c.want.track);
    }
    // A tag read only in part keeps the frames that were read whole.
    const Bytes whole =
        tag(3, 0, frame(3, "TIT2", bytes("\0T"s)) + frame(3, "TPE1", bytes("\0Artist"s)));
    const TagFields part = id3v2Fields(std::span(whole).first(whole.size() - 3));
    EXPECT_EQ(part.title, "T");
    EXPECT_EQ(part.artist, "");
}

TEST(TagFields, Id3v1AndItsTrack) {
    Bytes t(128, 0);
    std::memcpy(t.data(), "TAGSong", 7);
    std::memcpy(t.data() + 33, "Band  ", 6);
    t[125] = 0;
    t[126] = 5;
    TagFields f = id3v1Fields(t);
    EXPECT_EQ(f.title, "Song");
    EXPECT_EQ(f.artist, "Band");
    EXPECT_EQ(f.track, "5");
    t[125] = 'x';  // ID3v1.0: the comment runs to byte 126, no track
    EXPECT_EQ(id3v1Fields(t).track, "");
    EXPECT_TRUE(id3v1Fields(Bytes(128, 0)).empty());
}
