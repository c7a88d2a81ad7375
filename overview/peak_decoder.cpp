#include "peak_decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "frame_timeline.h"
#include "overview.h"

namespace splicora::overview {

namespace {

void initLibrary() {
    static std::once_flag once;
    // Needed by libmpg123 before 1.27; harmless after.
    std::call_once(once, [] { mpg123_init(); });
}

constexpr size_t kReadBlock = 256 * 1024;  // one system call per 256 KiB
constexpr int kRetries = 8;                // passes over frames libmpg123 cannot decode

}  // namespace

PeakDecoder::PeakDecoder(std::function<bool()> shouldStop) : m_shouldStop(std::move(shouldStop)) {
    initLibrary();
}

PeakDecoder::~PeakDecoder() {
    if (m_mh) {
        mpg123_close(m_mh);
        mpg123_delete(m_mh);
    }
}

bool PeakDecoder::open(const std::string& path, int downSample) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; anything but a
    // regular file is refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    m_src = std::make_unique<FileSource>();
    m_src->fd = fd;
    m_src->shouldStop = m_shouldStop;
    m_src->buf.resize(kReadBlock);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    m_src->end = int64_t(st.st_size);

    int err = MPG123_OK;
    m_mh = mpg123_new(nullptr, &err);
    if (!m_mh) return false;
    // The player's timeline, so that frame numbers are the analysis's; float
    // output, so that a peak past full scale is measured rather than clipped.
    return openOnFrameTimeline(m_mh, *m_src, MPG123_ENC_FLOAT_32, downSample);
}

int64_t PeakDecoder::frameCount() const {
    if (!m_mh) return 0;
    const off_t n = mpg123_framelength(m_mh);
    return n > 0 ? int64_t(n) : 0;
}

bool PeakDecoder::scan() { return m_mh && mpg123_scan(m_mh) == MPG123_OK && !m_shouldStop(); }

bool PeakDecoder::seekFrame(int64_t frame) {
    return m_mh && mpg123_seek_frame(m_mh, off_t(frame), SEEK_SET) >= 0;
}

bool PeakDecoder::next(int64_t& frame, uint8_t& peak) {
    if (!m_mh) return false;
    for (int tries = 0; tries < kRetries && !m_shouldStop();) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int rc = mpg123_decode_frame(m_mh, &num, &audio, &bytes);
        if (rc == MPG123_OK && bytes > 0) {
            frame = int64_t(num);
            peak = peakByte(peakOf(reinterpret_cast<const float*>(audio), bytes / sizeof(float)));
            return true;
        }
        if (rc == MPG123_DONE) return false;
        // A new format comes with no data; a frame that failed to decode is
        // passed over a few times before giving up.
        if (rc != MPG123_NEW_FORMAT) ++tries;
    }
    return false;
}

int64_t PeakDecoder::fileSize() const { return m_src ? m_src->end : 0; }

bool PeakDecoder::fileShortened() const { return m_src && m_src->shortened; }

float peakOf(const float* samples, size_t count) {
    // For finite floats the magnitude's order is the order of the bits with
    // the sign bit cleared. Eight lanes side by side, which the compiler
    // turns into vector integer maxima.
    constexpr uint32_t kMagnitudeBits = 0x7FFFFFFF;  // all but the sign bit
    constexpr uint32_t kInfinityBits = 0x7F800000;   // exponent all ones: Inf or NaN
    constexpr size_t kLanes = 8;
    uint32_t lanes[kLanes] = {};
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        uint32_t bits[kLanes];
        std::memcpy(bits, samples + i, sizeof bits);
        for (size_t j = 0; j < kLanes; ++j) {
            const uint32_t m = bits[j] & kMagnitudeBits;
            lanes[j] = m > lanes[j] ? m : lanes[j];
        }
    }
    for (; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        lanes[0] = std::max(lanes[0], bits & kMagnitudeBits);
    }
    const uint32_t best = *std::max_element(lanes, lanes + kLanes);
    if (best >= kInfinityBits) return 1.0f;  // garbage from a broken frame: held at full scale
    float out;
    std::memcpy(&out, &best, sizeof out);
    return out;
}

}  // namespace splicora::overview
