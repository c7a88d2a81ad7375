// libsndfile, loaded when the first audio file is opened rather than when
// the program starts: most commands never open one, and the library with the
// codecs it brings along (FLAC, Ogg, Vorbis, Opus) added about 2 ms to every
// start of the command line.
#pragma once

#include <sndfile.h>

#include <string>

namespace splicora::gapless {

// The library's functions that the audio files use.
struct SndfileLibrary {
    decltype(&::sf_open_virtual) openVirtual = nullptr;
    decltype(&::sf_close) close = nullptr;
    decltype(&::sf_readf_double) readfDouble = nullptr;
    decltype(&::sf_seek) seek = nullptr;
    decltype(&::sf_writef_float) writefFloat = nullptr;
    decltype(&::sf_writef_int) writefInt = nullptr;
};

// The library, loaded once for the whole process; nothing, with error
// saying why, when it cannot be loaded.
const SndfileLibrary* sndfileLibrary(std::string* error);

}  // namespace splicora::gapless
