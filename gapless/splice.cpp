// The import half of the round trip: the edited WAV re-encoded on the
// source's frame grid and written between the source's head and tail.
//
// On the untrimmed timeline source frame k decodes to [k * spf, (k + 1) * spf).
// The target audio is that decode with the WAV pasted over the range. The
// encoder gets the target from (k0 - 4) * spf + its own delay on, so that its
// frame j decodes to source frame j + k0 - 4: frames can then be swapped one
// for one. Replaced are the range plus guard frames, each seam moved outward
// while the granules meeting there are not long blocks on both sides (a seam
// on a transient is audible), then the main data repacked into the source's
// frame sizes.
#include <algorithm>
#include <map>

#include "../cutsplice/texts.h"
#include "crc16.h"
#include "cut_record.h"
#include "encoder.h"
#include "gapless.h"
#include "info_frame.h"
#include "pcm_decoder.h"
#include "repack.h"
#include "source_stream.h"
#include "texts.h"
#include "utf8.h"
#include "wav_file.h"

namespace splicora::gapless {

namespace {

constexpr int64_t kLeadIn = 4;   // encoder frames before the earliest possible seam
constexpr int64_t kLeadOut = 6;  // encoder frames after the latest possible seam
constexpr size_t kWavChunkFrames = 16384;

// Frames added to each side of the range, and how far a seam may move outward
// to find long blocks. 576-sample frames are half as long, so twice as many.
struct SeamRules {
    int64_t guard;
    int64_t move;
};
SeamRules seamRules(const FrameHeader& f) {
    if (f.layer == 2) return {1, 0};  // no reservoir, no overlapping transform
    return f.samplesPerFrame() == 1152 ? SeamRules{1, 4} : SeamRules{2, 8};
}

struct EncodedFrame {
    size_t offset = 0;
    FrameHeader header;
    SideInfo side;
};

// Byte patches of the head, by 1-based file position.
using Patches = std::map<int64_t, uint8_t>;

class Splicer {
  public:
    Splicer(SourceStream& source, cutsplice::LogSink& log) : m_src(source), m_log(log) {}

    // Encodes the target audio up to untrimmed sample end: the source's
    // decode, the WAV's samples from rangeBegin on, the source's decode again.
    // Encoder frame 0 stands for source frame base / spf.
    bool encode(analysis::ByteReader& wav, const WavFormat& wf, int64_t base, int64_t rangeBegin,
                int64_t end, std::string* error);
    bool chooseAndRepack(int64_t k0, int64_t k1, const SeamRules& rules, std::string* error);
    bool chooseLayer2(int64_t k0, int64_t k1, std::string* error);
    bool write(analysis::ByteWriter& out, std::string* error);

    int64_t m_offset = 0;  // encoder frame j stands for source frame j + m_offset
    int64_t m_first = 0;   // first replaced source frame
    int64_t m_tail = 0;    // first kept source frame after them
    Fallback m_fallback = Fallback::None;

  private:
    bool decodeInto(int64_t from, int64_t to, Encoder& enc, std::string* error);
    bool seamIsLong(int64_t k);
    bool encodedSide(int64_t k, const SideInfo*& side);
    bool repackAt(int64_t T, int headFree, bool raise);
    bool updateInfoFrame(std::map<int64_t, uint8_t>& patches, int64_t headEnd, int64_t tailPos,
                         int64_t musicEnd);

    SourceStream& m_src;
    cutsplice::LogSink& m_log;
    std::vector<uint8_t> m_encoded;
    std::vector<EncodedFrame> m_frames;
    std::vector<uint8_t> m_newFrames;
    std::vector<uint8_t> m_headBytes;
    int64_t m_growth = 0;
};

// Feeds the untrimmed source decode of samples [from, to) to the encoder.
bool Splicer::decodeInto(int64_t from, int64_t to, Encoder& enc, std::string* error) {
    const int64_t spf = m_src.samplesPerFrame();
    const int channels = m_src.format().channels();
    if (from >= to) return true;
    if (from < 0) {  // before the first frame: silence
        const std::vector<int16_t> zeros(size_t(std::min<int64_t>(to, 0) - from) * channels, 0);
        if (!enc.encode(zeros.data(), zeros.size() / size_t(channels), m_encoded)) {
            *error = std::string(texts::kEncodeFailed);
            return false;
        }
        from = 0;
        if (from >= to) return true;
    }
    const int64_t total = m_src.audioFrames() * spf;
    const int64_t stop = std::min(to, total);
    if (from < stop) {
        int64_t at = (from / spf) * spf;  // untrimmed position of the next sample handed over
        bool encodeOk = true;
        const bool ok = decodeFrames(
            m_src, from / spf, (stop - 1) / spf,
            [&](const int16_t* s, size_t frames) {
                const int64_t a = std::max(at, from), b = std::min(at + int64_t(frames), stop);
                if (a < b) {
                    encodeOk = enc.encode(s + (a - at) * channels, size_t(b - a), m_encoded);
                }
                at += int64_t(frames);
                return encodeOk;
            },
            error);
        if (!encodeOk) *error = std::string(texts::kEncodeFailed);
        if (!ok || !encodeOk) return false;
    }
    return true;
}

bool Splicer::encode(analysis::ByteReader& wav, const WavFormat& wf, int64_t base,
                     int64_t rangeBegin, int64_t end, std::string* error) {
    auto enc = makeEncoder(m_src.format(), error);
    if (!enc) return false;
    const int channels = m_src.format().channels();
    // Input sample i comes out of the decoder at i + delay: fed from base +
    // delay on, encoder frame j decodes to the untrimmed samples of source
    // frame j + base / spf.
    m_offset = base / m_src.samplesPerFrame();
    if (!decodeInto(base + enc->delay(), rangeBegin, *enc, error)) return false;
    std::vector<int16_t> buf(kWavChunkFrames * size_t(channels));
    for (int64_t done = 0; done < wf.sampleFrames;) {
        const int64_t n = std::min<int64_t>(int64_t(kWavChunkFrames), wf.sampleFrames - done);
        const int64_t bytes = n * channels * 2;
        if (!wav.read(wf.dataPosition + done * channels * 2, reinterpret_cast<uint8_t*>(buf.data()),
                      size_t(bytes)) ||
            !enc->encode(buf.data(), size_t(n), m_encoded)) {
            *error = std::string(texts::kEncodeFailed);
            return false;
        }
        done += n;
    }
    if (!decodeInto(rangeBegin + wf.sampleFrames, end, *enc, error)) return false;
    if (!enc->flush(m_encoded)) {
        *error = std::string(texts::kEncodeFailed);
        return false;
    }
    // Split the encoder's output into frames.
    for (size_t at = 0; at + 4 <= m_encoded.size();) {
        const auto h = parseHeader(&m_encoded[at]);
        if (!h || at + size_t(h->size()) > m_encoded.size()) break;
        EncodedFrame f{at, *h, {}};
        if (h->layer == 3) {
            const auto side = parseSideInfo(*h, &m_encoded[at], size_t(h->size()));
            if (!side) break;
            f.side = *side;
        }
        m_frames.push_back(f);
        at += size_t(h->size());
    }
    return true;
}

bool Splicer::encodedSide(int64_t k, const SideInfo*& side) {
    const int64_t j = k - m_offset;
    if (j < 0 || j >= int64_t(m_frames.size())) return false;
    side = &m_frames[size_t(j)].side;
    return true;
}

// The seam before source frame k: long blocks in the granules on both sides,
// in the source and in the re-encode. No seam at the file's two ends.
bool Splicer::seamIsLong(int64_t k) {
    if (k <= 0 || k >= m_src.audioFrames()) return true;
    FrameHeader h;
    SideInfo before, after;
    const SideInfo *encBefore = nullptr, *encAfter = nullptr;
    if (!m_src.readSideInfo(k - 1, h, before) || !m_src.readSideInfo(k, h, after) ||
        !encodedSide(k - 1, encBefore) || !encodedSide(k, encAfter)) {
        return false;
    }
    return before.longBlocks(before.granules - 1) && after.longBlocks(0) &&
           encBefore->longBlocks(encBefore->granules - 1) && encAfter->longBlocks(0);
}

bool Splicer::repackAt(int64_t T, int headFree, bool raise) {
    RepackRequest req;
    req.headFree = headFree;
    req.raiseBitrate = raise;
    for (int64_t k = m_first; k < T; ++k) {
        const int64_t j = k - m_offset;
        if (j < 0 || j >= int64_t(m_frames.size())) return false;
        const EncodedFrame& e = m_frames[size_t(j)];
        if (e.side.mainDataBegin != 0) return false;  // the reservoir was meant to be off
        FrameHeader sh;
        SideInfo ss;
        if (!m_src.readSideInfo(k, sh, ss)) return false;
        RepackFrame f;
        const uint8_t* p = &m_encoded[e.offset];
        const size_t fixed = size_t(e.header.headerSize() + e.header.sideInfoSize());
        f.headerAndSideInfo.assign(p, p + fixed);
        f.mainData.assign(p + fixed, p + fixed + size_t(e.side.mainDataBytes()));
        f.header = e.header;
        f.bitrateIndex = sh.bitrateIndex;
        f.padding = sh.padding;
        req.frames.push_back(std::move(f));
    }
    if (T < m_src.audioFrames()) {
        FrameHeader th;
        SideInfo ts;
        if (!m_src.readSideInfo(T, th, ts) ||
            !m_src.readBytesBefore(T, ts.mainDataBegin, req.tailBorrow)) {
            return false;
        }
    }
    const RepackResult r = repack(req);
    if (!r.ok) return false;
    m_tail = T;
    m_newFrames = r.frames;
    m_headBytes = r.headBytes;
    int64_t replaced = 0;
    for (const RepackFrame& f : req.frames)
        replaced += f.header.sizeWith(f.bitrateIndex, f.padding);
    m_growth = int64_t(m_newFrames.size()) - replaced;
    if (r.raisedBy > 0) {
        m_fallback = Fallback::Bitrate;
    } else if (!m_headBytes.empty()) {
        m_fallback = Fallback::HeadBytes;
    }
    return true;
}

bool Splicer::chooseAndRepack(int64_t k0, int64_t k1, const SeamRules& rules, std::string* error) {
    const int64_t n = m_src.audioFrames();
    m_first = k0;
    for (int64_t k = k0; k >= std::max<int64_t>(0, k0 - rules.move); --k) {
        if (seamIsLong(k)) {
            m_first = k;
            break;
        }
    }
    std::vector<int64_t> tails;
    for (int64_t T = k1 + 1; T <= std::min(n, k1 + 1 + rules.move); ++T) {
        if (seamIsLong(T)) tails.push_back(T);
    }
    if (tails.empty()) tails.push_back(std::min(n, k1 + 1 + rules.move));

    // The first kept frame's borrowed bytes: in order, a later tail seam, the
    // head's unused bytes, a higher bitrate for the last new frame.
    int headFree = 0;
    if (m_first > 0) {
        FrameHeader h;
        SideInfo s;
        if (m_src.readSideInfo(m_first, h, s)) headFree = s.mainDataBegin;
    }
    const std::pair<int, bool> steps[] = {{0, false}, {headFree, false}, {0, true}};
    for (const auto& [free, raise] : steps) {
        for (int64_t T : tails) {
            if (repackAt(T, free, raise)) return true;
        }
    }
    *error = std::string(texts::kNoRoom);
    return false;
}

bool Splicer::chooseLayer2(int64_t k0, int64_t k1, std::string* error) {
    m_first = k0;
    m_tail = k1 + 1;
    for (int64_t k = k0; k <= k1; ++k) {
        const int64_t j = k - m_offset;
        std::vector<uint8_t> bytes;
        FrameHeader sh;
        if (j < 0 || j >= int64_t(m_frames.size()) || !m_src.readFrame(k, bytes, sh)) {
            *error = std::string(texts::kLayer2Size);
            return false;
        }
        const EncodedFrame& e = m_frames[size_t(j)];
        // Unpadded encoder frames; a padded source frame's extra byte is ancillary data.
        if (e.header.bitrateIndex != sh.bitrateIndex || e.header.padding ||
            (sh.padding && sh.crc)) {
            *error = std::string(texts::kLayer2Size);
            return false;
        }
        const size_t at = m_newFrames.size();
        m_newFrames.insert(m_newFrames.end(), m_encoded.begin() + std::ptrdiff_t(e.offset),
                           m_encoded.begin() + std::ptrdiff_t(e.offset) + e.header.size());
        if (sh.padding) {
            setBitrateAndPadding(&m_newFrames[at], sh.bitrateIndex, true);
            m_newFrames.push_back(0);
        }
    }
    return true;
}

// Copies source bytes [from, to) (1-based) with the patches that fall in it.
bool copyPatched(analysis::ByteReader& src, int64_t from, int64_t to, const Patches& patches,
                 analysis::ByteWriter& out) {
    for (auto it = patches.lower_bound(from); from < to;) {
        const int64_t stop = (it != patches.end() && it->first < to) ? it->first : to;
        if (stop > from && !analysis::copyRange(src, from, stop - from, out)) return false;
        from = stop;
        if (from < to) {
            if (!out.write(&it->second, 1)) return false;
            ++from;
            ++it;
        }
    }
    return true;
}

// The Info frame's encoder tag checks the music with a CRC, so it is brought
// up to date (and, when the last new frame grew, the byte counts and the seek
// table); the new Info frame goes into patches.
bool Splicer::updateInfoFrame(Patches& patches, int64_t headEnd, int64_t tailPos,
                              int64_t musicEnd) {
    analysis::ByteReader& reader = m_src.reader();
    const int64_t infoPos = m_src.infoPosition();
    std::vector<uint8_t> info(size_t(m_src.position(0) - infoPos));
    if (!reader.read(infoPos, info.data(), info.size())) return false;
    const auto meta = cutsplice::findMetadataFrame(info);
    if (!meta) return true;
    cutsplice::MetadataUpdate update;
    if (meta->tag) {
        // The music CRC runs over every audio frame as written.
        uint16_t crc = 0;
        std::vector<uint8_t> buf(1 << 16);
        const auto crcOf = [&](int64_t from, int64_t to) {
            while (from < to) {
                const size_t k = size_t(std::min<int64_t>(int64_t(buf.size()), to - from));
                if (!reader.read(from, buf.data(), k)) return false;
                for (auto p = patches.lower_bound(from);
                     p != patches.end() && p->first < from + int64_t(k); ++p) {
                    buf[size_t(p->first - from)] = p->second;
                }
                crc = cutsplice::crc16Reflected(std::span(buf.data(), k), crc);
                from += int64_t(k);
            }
            return true;
        };
        if (!crcOf(m_src.position(0), headEnd)) return false;
        crc = cutsplice::crc16Reflected(m_newFrames, crc);
        if (!crcOf(tailPos, musicEnd)) return false;
        update.musicCrc = crc;
        if (m_growth != 0) update.musicLength = uint32_t(meta->tag->musicLength + m_growth);
    }
    if (m_growth != 0) {
        if (meta->bytes) update.bytes = uint32_t(*meta->bytes + m_growth);
        if (meta->tocOffset >= 0) {
            std::vector<int64_t> offsets;
            for (int64_t k = 0; k < m_src.audioFrames(); ++k) {
                offsets.push_back(m_src.position(k) - infoPos + (k >= m_tail ? m_growth : 0));
            }
            update.toc = cutsplice::makeSeekTable(offsets, musicEnd - infoPos + m_growth);
        }
    }
    cutsplice::applyMetadataUpdate(info, *meta, update);
    for (size_t i = 0; i < info.size(); ++i) patches[infoPos + int64_t(i)] = info[i];
    return true;
}

bool Splicer::write(analysis::ByteWriter& out, std::string* error) {
    analysis::ByteReader& reader = m_src.reader();
    const int64_t n = m_src.audioFrames();
    Patches patches;
    std::vector<int64_t> at;
    if (!m_src.positionsBefore(m_first, int(m_headBytes.size()), at)) {
        *error = std::string(texts::kReadFailed);
        return false;
    }
    for (size_t i = 0; i < at.size(); ++i) patches[at[i]] = m_headBytes[i];

    const int64_t headEnd = m_src.position(m_first);
    int64_t musicEnd = reader.size() + 1;  // one past the last audio frame's last byte
    {
        std::vector<uint8_t> last;
        FrameHeader h;
        if (m_src.readFrame(n - 1, last, h)) {
            musicEnd = std::min(musicEnd, m_src.position(n - 1) + h.size());
        }
    }
    const int64_t tailPos = m_tail < n ? m_src.position(m_tail) : musicEnd;

    if (m_src.hasInfoFrame() && !updateInfoFrame(patches, headEnd, tailPos, musicEnd)) {
        *error = std::string(texts::kReadFailed);
        return false;
    }

    const auto failed = [&] {
        *error = std::string(cutsplice::texts::kReasonWriteFailed);
        return false;
    };
    if (headEnd > 1) {
        m_log.mesOut(std::string(cutsplice::texts::kStep1Start));
        if (!copyPatched(reader, 1, headEnd, patches, out)) return failed();
        m_log.mesOut(std::string(cutsplice::texts::kStep1End));
    } else {
        m_log.mesOut(std::string(cutsplice::texts::kStep1Skip));
    }
    m_log.mesOut(std::string(cutsplice::texts::kStep2Start));
    if (!out.write(m_newFrames.data(), m_newFrames.size())) return failed();
    m_log.mesOut(std::string(cutsplice::texts::kStep2End));
    if (tailPos <= reader.size()) {
        m_log.mesOut(std::string(cutsplice::texts::kStep3Start));
        if (!analysis::copyRange(reader, tailPos, reader.size() - tailPos + 1, out)) {
            return failed();
        }
    } else {
        m_log.mesOut(std::string(cutsplice::texts::kStep3Skip));
    }
    return true;
}

// The analysis frame number whose first byte is at pos, or 0.
int64_t frameAt(const std::vector<int32_t>& index, int64_t pos) {
    const auto it = std::lower_bound(index.begin(), index.end(), pos);
    return it != index.end() && *it == pos ? int64_t(it - index.begin()) + 1 : 0;
}

}  // namespace

SpliceResult spliceFromWav(const std::string& recordPath, const std::string& wavPath,
                           cutsplice::LogSink& log, analysis::FileSystem& fs,
                           const cutsplice::ReplaceOptions& options) {
    SpliceResult result;
    const auto refuse = [&](std::string line) {
        log.mesOut(line);
        return result;
    };
    const auto bracket = [](std::string_view line, const std::string& reason) {
        return std::string(line) + reason + std::string(texts::kClose);
    };
    cutsplice::CutRecord rec;
    std::string error;
    if (!cutsplice::readCutRecord(recordPath, rec, fs, &error)) {
        return refuse(bracket(cutsplice::texts::kRecordReadFailed, error));
    }
    analysis::SilentHost host;
    const analysis::AnalysisResult a = analysis::analyse(rec.sourcePath, host, fs);
    if (!a.complete) return refuse(std::string(texts::kSourceAnalysis));
    const int64_t startFrame = frameAt(a.frameIndex, rec.startPos);
    const int64_t endFrame = frameAt(a.frameIndex, rec.endPos);
    if (startFrame == 0 || endFrame < startFrame) return refuse(std::string(texts::kRecordFrames));

    analysis::OpenError err;
    auto reader = fs.openReader(rec.sourcePath, err);
    if (!reader) return refuse(bracket(cutsplice::texts::kReplaceSourceOpen, err.message));
    auto source = SourceStream::open(*reader, a.frameIndex, &error);
    if (!source) return refuse(bracket(texts::kReencodeFailed, error));
    const int64_t first = std::max<int64_t>(0, source->audioIndex(startFrame));
    const int64_t last = source->audioIndex(endFrame);
    if (last < first) return refuse(std::string(texts::kRecordFrames));
    const FrameHeader& format = source->format();
    const int64_t spf = source->samplesPerFrame();

    auto wav = fs.openReader(wavPath, err);
    if (!wav) return refuse(bracket(texts::kWavOpen, err.message));
    const auto wf = readWavFormat(*wav, &error);
    if (!wf) return refuse(bracket(texts::kWavOpen, error));
    if (!wf->pcm || wf->bitsPerSample != 16) return refuse(std::string(texts::kWavFormat));
    if (wf->sampleRate != format.sampleRate || wf->channels != format.channels()) {
        return refuse(std::string(texts::kWavRate));
    }
    const int64_t samples = (last - first + 1) * spf;
    if (wf->sampleFrames != samples) {
        return refuse(bracket(texts::kWavLength, std::to_string(wf->sampleFrames) +
                                                     std::string(texts::kSamplesExpected) +
                                                     std::to_string(samples) +
                                                     std::string(texts::kSamples)));
    }
    const std::string outPath =
        analysis::dropLastChars(rec.sourcePath, 4) + "-rep." + rec.extension;
    if (options.noClobber && fs.exists(outPath)) {
        result.existingOutput = outPath;
        return result;
    }
    if (outPath == rec.sourcePath || outPath == wavPath || fs.sameFile(outPath, rec.sourcePath) ||
        fs.sameFile(outPath, wavPath)) {
        return refuse(bracket(cutsplice::texts::kReplaceOutputIsInput, outPath));
    }

    const SeamRules rules = seamRules(format);
    const int64_t n = source->audioFrames();
    const int64_t k0 = std::max<int64_t>(0, first - rules.guard);
    const int64_t k1 = std::min(n - 1, last + rules.guard);
    const int64_t lead = (std::max<int64_t>(0, k0 - rules.move) - kLeadIn) * spf;
    const int64_t end = std::min(n, k1 + 1 + rules.move + kLeadOut) * spf;
    Splicer splicer(*source, log);
    if (!splicer.encode(*wav, *wf, lead, first * spf, end, &error)) {
        return refuse(bracket(texts::kReencodeFailed, error));
    }
    wav.reset();
    const bool chosen = format.layer == 3 ? splicer.chooseAndRepack(k0, k1, rules, &error)
                                          : splicer.chooseLayer2(k0, k1, &error);
    if (!chosen) return refuse(bracket(texts::kReencodeFailed, error));

    auto out = fs.createWriter(outPath, err);
    if (!out) return refuse(bracket(cutsplice::texts::kReplaceWriteFailed, err.message));
    out->limitPermissions(reader->permissions());
    if (!splicer.write(*out, &error) || !out->commit()) {
        out->abort();
        return refuse(
            bracket(cutsplice::texts::kReplaceWriteFailed,
                    error.empty() ? std::string(cutsplice::texts::kReasonWriteFailed) : error));
    }
    if (splicer.m_tail < n) log.mesOut(std::string(cutsplice::texts::kStep3End));
    result.written = true;
    result.outputPath = outPath;
    result.firstReplaced = source->analysisNumber(splicer.m_first);
    result.lastReplaced = source->analysisNumber(splicer.m_tail - 1);
    result.fallback = splicer.m_fallback;
    log.mesOut(std::string(texts::kReencodedFrames) + std::to_string(result.firstReplaced) + " - " +
               std::to_string(result.lastReplaced));
    if (result.fallback == Fallback::HeadBytes) log.mesOut(std::string(texts::kFallbackHeadBytes));
    if (result.fallback == Fallback::Bitrate) log.mesOut(std::string(texts::kFallbackBitrate));
    return result;
}

}  // namespace splicora::gapless
