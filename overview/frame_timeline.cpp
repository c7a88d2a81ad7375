#include "frame_timeline.h"

#include <cstdio>

namespace splicora::overview {

namespace {

// A stream of one frame holds at most the largest frame (2881 bytes) and its
// tags; past this size the retry below is not tried, so that a long file
// without audio is never searched more than once.
constexpr int64_t kOneFrameStreamLimit = 1 << 20;

// Opens src from its first byte again.
bool reopen(mpg123_handle* mh, FileSource& src) {
    mpg123_close(mh);
    src.pos = 0;
    return mpg123_open_handle(mh, &src) == MPG123_OK;
}

}  // namespace

bool openOnFrameTimeline(mpg123_handle* mh, FileSource& src, int encoding, long downSample) {
    mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(mh, MPG123_ADD_FLAGS,
                 MPG123_IGNORE_INFOFRAME | MPG123_IGNORE_STREAMLENGTH | MPG123_QUIET, 0);
    mpg123_param(mh, MPG123_RESYNC_LIMIT, -1, 0);
    mpg123_param(mh, MPG123_INDEX_SIZE, -1000, 0);
    mpg123_param(mh, MPG123_DOWN_SAMPLE, downSample, 0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t nRates = 0;
    mpg123_rates(&rates, &nRates);
    for (size_t i = 0; i < nRates; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, encoding);
    if (mpg123_replace_reader_handle(mh, &FileSource::readCb, &FileSource::seekCb, nullptr) !=
            MPG123_OK ||
        mpg123_open_handle(mh, &src) != MPG123_OK)
        return false;
    // libmpg123 takes its first frame only once the header after it has
    // confirmed it, so a stream of a single frame gives nothing. Such a short
    // stream is opened again without that check, and kept so only when it
    // holds exactly one frame (junk is never taken for audio this way).
    long rate = 0;
    int channels = 0, enc = 0;
    if (mpg123_getformat(mh, &rate, &channels, &enc) == MPG123_OK ||
        src.end - src.begin > kOneFrameStreamLimit)
        return true;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_NO_READAHEAD, 0);
    if (reopen(mh, src) && mpg123_scan(mh) == MPG123_OK && mpg123_framelength(mh) == 1 &&
        mpg123_seek_frame(mh, 0, SEEK_SET) == 0)
        return true;
    mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_NO_READAHEAD, 0);
    return reopen(mh, src);
}

}  // namespace splicora::overview
