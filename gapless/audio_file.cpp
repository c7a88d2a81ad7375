/*
 * Connects audio export and import to libsndfile through its virtual I/O. ReaderIo and WriterIo
 * translate libsndfile's 0-based seek, read and write calls into 1-based ByteReader and ByteWriter
 * calls, and each records the first failure so the wrapper classes can give a reason rather than a
 * bare short count. SndfileWriter turns 16-bit samples into 32-bit integers or floats for the
 * chosen format, and it needs finish() before the caller commits the output. SndfileReader has
 * libsndfile deliver doubles and rounds them back to 16 bits. Both load libsndfile through
 * sndfileLibrary() and call it only through the SndfileLibrary they are given.
 */
#include "audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "../cutsplice/texts.h"
#include "sndfile_library.h"
#include "texts.h"

namespace splicora::gapless {

namespace {

struct FormatName {
    std::string_view name;
    AudioFormat format;
    std::string_view extension;
    int sndfileFormat;
};
constexpr std::array<FormatName, 5> kFormats{{
    {"wav", AudioFormat::Wav16, "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"wav24", AudioFormat::Wav24, "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    {"float", AudioFormat::Float, "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {"flac", AudioFormat::Flac, "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"aiff", AudioFormat::Aiff, "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
}};

// Each of the five AudioFormat values has one entry in kFormats, so the dereference always finds a
// match.
const FormatName& entryOf(AudioFormat format) {
    return *std::find_if(kFormats.begin(), kFormats.end(),
                         [&](const FormatName& f) { return f.format == format; });
}

// The RIFF and AIFF sizes are 32-bit; a longer WAV goes out as RF64.
constexpr int64_t kMaxRiffData = int64_t{0xFFFFFFFF} - 4096;

struct SndfileCloser {
    decltype(&::sf_close) close = nullptr;
    void operator()(SNDFILE* f) const { close(f); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileCloser>;

// Moves pos as fseek would for libsndfile's seek callbacks. A target before 0 is held at 0, and
// one past length is allowed because WriterIo fills the gap on its next write. An unknown whence
// returns -1 and leaves pos as it was.
sf_count_t seekTo(sf_count_t& pos, sf_count_t length, sf_count_t offset, int whence) {
    switch (whence) {
        case SEEK_SET:
            pos = offset;
            break;
        case SEEK_CUR:
            pos += offset;
            break;
        case SEEK_END:
            pos = length + offset;
            break;
        default:
            return -1;
    }
    pos = std::max<sf_count_t>(pos, 0);
    return pos;
}

// libsndfile's view of a ByteReader: reads inside the file are exact (a file
// that shrank fails them), reads past its end stop there.
struct ReaderIo {
    analysis::ByteReader& in;
    sf_count_t pos = 0;
    std::string error;  // why a read failed; empty while none has

    static sf_count_t length(void* self) { return static_cast<ReaderIo*>(self)->in.size(); }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        auto* io = static_cast<ReaderIo*>(self);
        return seekTo(io->pos, io->in.size(), offset, whence);
    }
    static sf_count_t read(void* ptr, sf_count_t count, void* self) {
        auto* io = static_cast<ReaderIo*>(self);
        // pos is 0-based here and the ByteReader is 1-based, hence pos + 1. A request reaching
        // past the end is cut to what remains, and returning 0 bytes means end of file to
        // libsndfile.
        const sf_count_t n = std::min(count, io->in.size() - io->pos);
        if (n <= 0) return 0;
        if (!io->in.readExact(io->pos + 1, static_cast<uint8_t*>(ptr), size_t(n))) {
            // Only the first failure's reason is kept. The read returns 0 so libsndfile sees a
            // short read, and SndfileReader then checks error to tell a failure from a short file.
            if (io->error.empty()) {
                io->error = io->in.error();
                if (io->error.empty()) io->error = std::string(texts::kReadFailed);
            }
            return 0;
        }
        io->pos += n;
        return n;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self) { return static_cast<ReaderIo*>(self)->pos; }
};

// libsndfile's view of a ByteWriter: appends at the end, rewrites before it
// (the header, once the data was counted).
struct WriterIo {
    analysis::ByteWriter& out;
    sf_count_t pos = 0;
    sf_count_t length = 0;
    bool failed = false;

    static sf_count_t size(void* self) { return static_cast<WriterIo*>(self)->length; }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        auto* io = static_cast<WriterIo*>(self);
        return seekTo(io->pos, io->length, offset, whence);
    }
    static sf_count_t read(void*, sf_count_t, void*) { return 0; }
    static sf_count_t write(const void* ptr, sf_count_t count, void* self) {
        auto* io = static_cast<WriterIo*>(self);
        return io->put(static_cast<const uint8_t*>(ptr), count) ? count : 0;
    }
    static sf_count_t tell(void* self) { return static_cast<WriterIo*>(self)->pos; }

    bool put(const uint8_t* p, sf_count_t count) {
        // After one failure every later put fails too; SndfileWriter reads failed after each write
        // and after closing.
        if (failed) return false;
        static const std::vector<uint8_t> zeros(4096, 0);
        while (length < pos) {  // a seek past the end leaves zeros behind
            const auto n = size_t(std::min<sf_count_t>(pos - length, sf_count_t(zeros.size())));
            if (!out.write(zeros.data(), n)) return fail();
            length += sf_count_t(n);
        }
        // Bytes landing before length go through rewrite and the rest are appended. Example: with
        // length 100, pos 96 and count 8, bytes 97 to 100 (1-based) are rewritten, 4 are appended,
        // and length becomes 104.
        const sf_count_t over = std::min(count, length - pos);
        if (over > 0 && !out.rewrite(pos + 1, p, size_t(over))) return fail();
        if (count > over && !out.write(p + over, size_t(count - over))) return fail();
        pos += count;
        length = std::max(length, pos);
        return true;
    }
    bool fail() {
        failed = true;
        return false;
    }
};

// The fields follow libsndfile's SF_VIRTUAL_IO order: length, seek, read, write, tell. The
// reader's write and the writer's read always return 0.
SF_VIRTUAL_IO readerCalls() {
    return {ReaderIo::length, ReaderIo::seek, ReaderIo::read, ReaderIo::write, ReaderIo::tell};
}
SF_VIRTUAL_IO writerCalls() {
    return {WriterIo::size, WriterIo::seek, WriterIo::read, WriterIo::write, WriterIo::tell};
}

class SndfileWriter : public AudioWriter {
  public:
    // m_file closes through the loaded library's sf_close. open() hands m_calls and m_io to
    // libsndfile by address, so they must stay at this object's address while the file is open.
    SndfileWriter(const SndfileLibrary& sf, analysis::ByteWriter& out, int channels)
        : m_sf(sf), m_io{out, 0, 0, false}, m_channels(channels), m_file(nullptr, {sf.close}) {}

    bool open(int format, int sampleRate) {
        SF_INFO info{};
        info.samplerate = sampleRate;
        info.channels = m_channels;
        info.format = format;
        // Float output goes through writefFloat; every other format takes the 32-bit integer path.
        m_float = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
        m_file.reset(m_sf.openVirtual(&m_calls, SFM_WRITE, &info, &m_io));
        return m_file != nullptr;
    }
    bool write(const int16_t* samples, size_t sampleFrames) override {
        const size_t n = sampleFrames * size_t(m_channels);
        sf_count_t written = 0;
        if (m_float) {
            // Floats are stored as given: s / 32768, exactly.
            m_floats.resize(n);
            std::transform(samples, samples + n, m_floats.begin(),
                           [](int16_t s) { return float(s) / 32768.0f; });
            written = m_sf.writefFloat(m_file.get(), m_floats.data(), sf_count_t(sampleFrames));
        } else {
            // The top 16 bits of 32-bit integers, which every integer width
            // takes exactly (libsndfile scales doubles to integers by 32767).
            m_ints.resize(n);
            std::transform(samples, samples + n, m_ints.begin(),
                           [](int16_t s) { return int(uint32_t(uint16_t(s)) << 16); });
            written = m_sf.writefInt(m_file.get(), m_ints.data(), sf_count_t(sampleFrames));
        }
        // Either a short count or a failed byte write makes this fail; error() then gives the
        // ByteWriter's reason.
        return written == sf_count_t(sampleFrames) && !m_io.failed;
    }
    bool finish() override {
        m_file.reset();  // sf_close writes the header's final sizes
        return !m_io.failed;
    }
    std::string error() const override {
        const std::string why = m_io.out.error();
        return why.empty() ? std::string(cutsplice::texts::kReasonWriteFailed) : why;
    }

  private:
    const SndfileLibrary& m_sf;
    SF_VIRTUAL_IO m_calls = writerCalls();
    WriterIo m_io;
    int m_channels;
    Sndfile m_file;
    bool m_float = false;
    std::vector<int> m_ints;
    std::vector<float> m_floats;
};

class SndfileReader : public AudioReader {
  public:
    SndfileReader(const SndfileLibrary& sf, analysis::ByteReader& in)
        : m_sf(sf), m_io{in, 0, {}}, m_file(nullptr, {sf.close}) {}

    bool open(std::string* error) {
        m_file.reset(m_sf.openVirtual(&m_calls, SFM_READ, &m_info, &m_io));
        // A file that libsndfile opens but reports with no channels is rejected too. A read error
        // seen while probing replaces the generic message.
        if (!m_file || m_info.channels <= 0) {
            *error = m_io.error.empty() ? std::string(texts::kNotAudio) : m_io.error;
            return false;
        }
        return true;
    }
    int sampleRate() const override { return m_info.samplerate; }
    int channels() const override { return m_info.channels; }
    int64_t sampleFrames() const override { return m_info.frames; }
    bool pcmOrFloat() const override {
        switch (m_info.format & SF_FORMAT_SUBMASK) {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_PCM_16:
            case SF_FORMAT_PCM_24:
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
            case SF_FORMAT_DOUBLE:
                return true;
            default:
                return false;
        }
    }
    bool read(int16_t* out, size_t sampleFrames, std::string* error) override {
        // Read as doubles scaled to +-1: every integer width and float give
        // exactly s / 32768 for a 16-bit sample s.
        m_buf.resize(sampleFrames * size_t(m_info.channels));
        const sf_count_t got =
            m_sf.readfDouble(m_file.get(), m_buf.data(), sf_count_t(sampleFrames));
        // Either a short count or a recorded byte read failure fails the call, and the byte
        // reader's reason is preferred.
        if (got != sf_count_t(sampleFrames) || !m_io.error.empty()) {
            *error = m_io.error.empty() ? std::string(texts::kWavShort) : m_io.error;
            return false;
        }
        std::transform(m_buf.begin(), m_buf.end(), out, [](double x) {
            // nearbyint rounds in the current rounding mode, which is to the nearest by default.
            // Thus 0.5 gives 16384, 1.0 gives 32768 and is clamped to 32767, and NaN becomes 0.
            const double s = std::nearbyint(x * 32768.0);
            return int16_t(std::clamp(std::isnan(s) ? 0.0 : s, -32768.0, 32767.0));
        });
        return true;
    }
    bool seek(int64_t frame, std::string* error) override {
        // sf_seek answers with the new frame offset, so any other value, including -1, means the
        // seek did not land.
        if (m_sf.seek(m_file.get(), sf_count_t(frame), SEEK_SET) == sf_count_t(frame)) return true;
        *error = m_io.error.empty() ? std::string(texts::kWavShort) : m_io.error;
        return false;
    }

  private:
    const SndfileLibrary& m_sf;
    SF_VIRTUAL_IO m_calls = readerCalls();
    ReaderIo m_io;
    SF_INFO m_info{};
    Sndfile m_file;
    std::vector<double> m_buf;
};

}  // namespace

// Names must match kFormats exactly, including case.
std::optional<AudioFormat> audioFormatNamed(std::string_view name) {
    for (const FormatName& f : kFormats) {
        if (f.name == name) return f.format;
    }
    return std::nullopt;
}

std::string_view extensionOf(AudioFormat format) { return entryOf(format).extension; }

std::unique_ptr<AudioWriter> AudioWriter::open(analysis::ByteWriter& out, AudioFormat format,
                                               int sampleRate, int channels, int64_t sampleFrames,
                                               std::string* error) {
    int code = entryOf(format).sndfileFormat;
    // Bytes per sample are 3 for Wav24, 4 for Float and 2 for the 16-bit formats.
    const int width = format == AudioFormat::Wav24 ? 3 : format == AudioFormat::Float ? 4 : 2;
    // Example: stereo Wav16 crosses the limit above 1,073,740,799 sample frames. Past that, AIFF
    // is refused, WAV becomes RF64 with the same sample type, and FLAC stays as it is.
    if (sampleFrames * channels * width > kMaxRiffData) {
        if (format == AudioFormat::Aiff) {
            *error = std::string(texts::kWavTooLong);
            return nullptr;
        }
        if ((code & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV)
            code = SF_FORMAT_RF64 | (code & SF_FORMAT_SUBMASK);
    }
    const SndfileLibrary* sf = sndfileLibrary(error);
    if (!sf) return nullptr;
    auto w = std::make_unique<SndfileWriter>(*sf, out, channels);
    // A failed open reports the ByteWriter's reason, or the generic write failure when the
    // ByteWriter gives none.
    if (!w->open(code, sampleRate)) {
        *error = w->error();
        return nullptr;
    }
    return w;
}

std::unique_ptr<AudioReader> AudioReader::open(analysis::ByteReader& in, std::string* error) {
    const SndfileLibrary* sf = sndfileLibrary(error);
    if (!sf) return nullptr;
    auto r = std::make_unique<SndfileReader>(*sf, in);
    // open() sets error itself and prefers a byte read failure's reason.
    if (!r->open(error)) return nullptr;
    return r;
}

}  // namespace splicora::gapless
