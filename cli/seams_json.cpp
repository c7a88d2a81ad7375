// The seam report of a write-back as a JSON array.
#include "seams_json.h"

#include <charconv>

#include "json.h"

namespace splicora::cli {

std::string seamsJson(const std::vector<cutsplice::SeamResult>& seams) {
    std::string array = "[";
    for (const cutsplice::SeamResult& s : seams) {
        char seconds[32];  // to_chars: a decimal point whatever the locale
        const auto end = std::to_chars(seconds, seconds + sizeof seconds, s.seconds,
                                       std::chars_format::fixed, 3);
        JsonObject seam;
        seam.add("seam", int64_t{s.seam})
            .add("position", s.position)
            .addJson("seconds", std::string_view(seconds, static_cast<size_t>(end.ptr - seconds)))
            .add("frames_affected", int64_t{s.framesAffected})
            .add("frames_silenced", int64_t{s.framesSilenced});
        array += (array.size() > 1 ? "," : "") + seam.str();
    }
    return array + "]";
}

}  // namespace splicora::cli
