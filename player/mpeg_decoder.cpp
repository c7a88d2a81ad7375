#include "mpeg_decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "file_source.h"
#include "frame_timeline.h"

namespace splicora::player {

namespace {

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool readAt(int fd, int64_t pos, unsigned char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, buf + got, n - got, pos + int64_t(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

void initLibrary() {
    static std::once_flag once;
    // Needed by libmpg123 before 1.27; harmless after.
    std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

AudioByteRange findAudioByteRange(int fd, int64_t fileSize) {
    AudioByteRange whole{0, fileSize, false};
    unsigned char head[12];
    if (fileSize < 12 || !readAt(fd, 0, head, 12)) return whole;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return whole;
    // Walk the chunks (id, 32-bit little-endian size, body padded to even
    // length) until the data chunk. A data size past the end of the file is
    // cut to the file; a RIFF file without a data chunk is read whole.
    int64_t pos = 12;
    while (pos + 8 <= fileSize) {
        unsigned char ch[8];
        if (!readAt(fd, pos, ch, 8)) break;
        const int64_t size = le32(ch + 4);
        if (std::memcmp(ch, "data", 4) == 0) {
            const int64_t begin = pos + 8;
            return AudioByteRange{begin, std::min(fileSize, begin + size), true};
        }
        pos += 8 + size + (size & 1);
    }
    return whole;
}

MpegDecoder::MpegDecoder() { initLibrary(); }

MpegDecoder::~MpegDecoder() { close(); }

void MpegDecoder::close() {
    if (m_mh) {
        mpg123_close(m_mh);
        mpg123_delete(m_mh);
        m_mh = nullptr;
    }
    m_src.reset();
    m_open = false;
    m_rate = m_channels = 0;
    m_total = m_frames = m_next = 0;
    m_range = {};
}

bool MpegDecoder::open(const std::string& path) {
    close();
    // Opening a FIFO waits for a writer unless O_NONBLOCK is set; only
    // regular files are decoded, and for them the flag is cleared again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    // A file that opens but cannot be read (some special files) counts as
    // unreadable too.
    unsigned char probe;
    if (st.st_size > 0 && ::pread(fd, &probe, 1, 0) != 1) {
        ::close(fd);
        return false;
    }
    // libmpg123 sees only [begin, end) of the file, through a read buffer so
    // that the header scan of a long file costs few system calls.
    m_src = std::make_unique<overview::FileSource>();
    m_src->fd = fd;
    m_range = findAudioByteRange(fd, int64_t(st.st_size));
    m_src->begin = m_range.begin;
    m_src->end = m_range.end;
    m_open = true;

    int err = MPG123_OK;
    m_mh = mpg123_new(nullptr, &err);
    if (!m_mh) return true;  // readable, but nothing can be decoded
    // The overview's timeline: one block of samples per frame header, at the
    // stream's own rate and channel count, as 16-bit integers. Stream length
    // hints are ignored; the scan below counts the frames themselves.
    if (!overview::openOnFrameTimeline(m_mh, *m_src, MPG123_ENC_SIGNED_16)) {
        mpg123_delete(m_mh);
        m_mh = nullptr;
        return true;
    }
    if (mpg123_scan(m_mh) != MPG123_OK) return true;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(m_mh, &rate, &channels, &encoding) != MPG123_OK) return true;
    const off_t total = mpg123_length(m_mh);
    const off_t frames = mpg123_framelength(m_mh);
    if (total <= 0 || rate <= 0 || (channels != 1 && channels != 2)) return true;
    m_rate = int(rate);
    m_channels = channels;
    m_total = int64_t(total);
    m_frames = frames > 0 ? int64_t(frames) : 0;
    // The scan may leave the stream anywhere: start from the first sample.
    seek(0);
    return true;
}

bool MpegDecoder::seek(int64_t sample) {
    if (!m_mh || m_total <= 0) return false;
    sample = std::clamp<int64_t>(sample, 0, m_total);
    const off_t got = mpg123_seek(m_mh, off_t(sample), SEEK_SET);
    if (got < 0) return false;
    m_next = int64_t(got);
    return m_next == sample;
}

int64_t MpegDecoder::read(int16_t* out, int64_t maxSamples) {
    if (!m_mh || m_total <= 0 || maxSamples <= 0) return 0;
    const size_t frameBytes = size_t(m_channels) * sizeof(int16_t);
    const size_t want = size_t(maxSamples) * frameBytes;
    size_t filled = 0;
    // A format change mid-stream returns no data once; a few retries cover it.
    for (int tries = 0; filled < want && tries < 4;) {
        size_t done = 0;
        const int rc =
            mpg123_read(m_mh, reinterpret_cast<unsigned char*>(out) + filled, want - filled, &done);
        filled += done;
        if (rc == MPG123_DONE || (rc != MPG123_OK && rc != MPG123_NEW_FORMAT)) break;
        if (done == 0) ++tries;
    }
    const int64_t samples = int64_t(filled / frameBytes);
    m_next += samples;
    return samples;
}

}  // namespace splicora::player
