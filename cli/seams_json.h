// The write-back's seam report as JSON, shared by splice and splice --from-wav.
#pragma once

#include <string>
#include <vector>

#include "cutsplice.h"

namespace splicora::cli {

// The seams as a JSON array of {seam, position, seconds, frames_affected, frames_silenced}.
std::string seamsJson(const std::vector<cutsplice::SeamResult>& seams);

}  // namespace splicora::cli
