#include "frame_timeline.h"

namespace splicora::overview {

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
    return mpg123_replace_reader_handle(mh, &FileSource::readCb, &FileSource::seekCb, nullptr) ==
               MPG123_OK &&
           mpg123_open_handle(mh, &src) == MPG123_OK;
}

}  // namespace splicora::overview
