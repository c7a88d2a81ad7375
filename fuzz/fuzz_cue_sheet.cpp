// Fuzz target: the cue sheet reader over arbitrary text. What it accepts has
// at least one track, every track an INDEX 01 at or after 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto r = splicora::cuesheet::parseCueSheet(text);
    if (r.sheet) {
        if (r.sheet->tracks.empty()) __builtin_trap();
        for (const auto& t : r.sheet->tracks)
            if (t.start < 0) __builtin_trap();
    } else if (r.error.empty()) {
        __builtin_trap();
    }
    return 0;
}
