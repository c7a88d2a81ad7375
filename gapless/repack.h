// The main-data repacker: puts the re-encoded Layer III frames into the byte
// sizes of the source frames they replace. Each new frame takes the source
// frame's bitrate index and padding bit, so the file keeps its length; main
// data is moved (main_data_begin) so that every frame's data fits, placed as
// late as the reservoir's reach allows, and the bytes that the first frame
// after the replaced ones borrows from before its own payload are copied into
// the new frames' last free bytes, so that it decodes as before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame_bits.h"

namespace splicora::gapless {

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
