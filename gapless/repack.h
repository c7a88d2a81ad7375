// The main-data repacker: puts the re-encoded Layer III frames into the byte
// sizes of the source frames they replace. Each new frame takes the source
// frame's bitrate index and padding bit, so the file keeps its length; main
// data is moved (main_data_begin) so that every frame's data fits, placed as
// late as the reservoir's reach allows, and the bytes that the first frame
// after the replaced ones borrows from before its own payload are copied into
// the new frames' last free bytes, so that it decodes as before.
//
// The placement is worked out from the frames' sizes alone (planRepack), and
// the frames are then made one at a time (RepackWriter), each from its
// encoder frame's bytes: a long range never has to be held whole.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "frame_bits.h"

namespace splicora::gapless {

// One new frame as the placement sees it.
struct RepackSize {
    uint16_t mainData = 0;     // the encoder's main data bytes of this frame
    uint8_t bitrateIndex = 0;  // the size to take: the source frame's
    bool padding = false;
};

// Where the new frames' main data goes. Positions count in the new frames'
// main-data stream: 0 is the first new frame's first payload byte; negative
// positions are the head's free bytes.
struct RepackLayout {
    bool ok = false;
    int raisedBy = 0;              // bitrate index steps added to the last frame
    int slack = 0;                 // free bytes after the last new frame's data
    int headUsed = 0;              // head bytes the data takes: the stream starts at -headUsed
    int need = 0;                  // the tail's borrowed bytes, at the stream's end
    std::vector<int32_t> start;    // each frame's main data
    std::vector<int32_t> payload;  // each frame's payload, and the stream's end last
    int64_t frameBytes = 0;        // the new frames' bytes, all together
};

// Places the main data of the first n frames of sizes, all encoder frames like
// header with fixed bytes of header and side information. headFree bytes at
// the end of the head's main data may be taken; need bytes must stay free at
// the end for the tail's borrowed bytes; raise lets the last frame's bitrate
// rise when they do not fit otherwise.
RepackLayout planRepack(const FrameHeader& header, int fixed, const std::vector<RepackSize>& sizes,
                        size_t n, int headFree, int need, bool raise);

// Gives encoder frame i's bytes (header, side information, main data); false
// when they cannot be read.
using EncodedBytes = std::function<bool(size_t i, std::vector<uint8_t>& bytes)>;

// Makes the new frames of a layout, in order, from their encoder frames.
class RepackWriter {
  public:
    RepackWriter(const RepackLayout& layout, const std::vector<RepackSize>& sizes, int fixed,
                 std::vector<uint8_t> tailBorrow, EncodedBytes encoded);
    // The new values of the head's last layout.headUsed main data bytes.
    bool headBytes(std::vector<uint8_t>& out);
    // New frame i; frames are asked for in rising order, each once.
    bool frame(size_t i, std::vector<uint8_t>& out);

  private:
    // The stream's bytes [from, to) into out; calls come in rising order.
    bool fill(int32_t from, int32_t to, uint8_t* out);
    const std::vector<uint8_t>* encodedFrame(size_t m);

    const RepackLayout& m_layout;
    const std::vector<RepackSize>& m_sizes;
    int m_fixed;
    std::vector<uint8_t> m_tailBorrow;
    EncodedBytes m_encoded;
    size_t m_cursor = 0;                       // the first frame whose data may still be needed
    size_t m_nextFrame = 0;                    // the next frame to be made
    std::deque<std::vector<uint8_t>> m_cache;  // encoder frames m_cacheFirst.. as read
    size_t m_cacheFirst = 0;
};

// The frames of the old, all-in-memory form: for small ranges and the tests.
struct RepackFrame {
    std::vector<uint8_t> headerAndSideInfo;  // the encoder's header, CRC and side information
    std::vector<uint8_t> mainData;           // the encoder's main data of this frame
    FrameHeader header;                      // the encoder's header
    int bitrateIndex = 0;                    // the size to take: the source frame's
    bool padding = false;
};

struct RepackRequest {
    std::vector<RepackFrame> frames;
    // Bytes at the end of the head's main data that no kept frame reads (the
    // first replaced source frame's borrowed bytes): the first new frame may
    // start its data there.
    int headFree = 0;
    // The bytes the first kept frame after the new ones reads before its own
    // payload (its main_data_begin), oldest first.
    std::vector<uint8_t> tailBorrow;
    // When the borrowed bytes do not fit, the last new frame's bitrate may rise.
    bool raiseBitrate = false;
};

struct RepackResult {
    bool ok = false;
    std::vector<uint8_t> frames;  // the new frames, back to back
    std::vector<uint8_t>
        headBytes;     // new values of the last headBytes.size() bytes of the head's main data
    int raisedBy = 0;  // bitrate index steps added to the last frame
    int slack = 0;     // free bytes after the last new frame's data
};

RepackResult repack(const RepackRequest& request);

}  // namespace splicora::gapless
