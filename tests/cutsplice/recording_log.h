// A cut-and-splice log that keeps its lines, for the tests to compare.
#pragma once

#include <string>
#include <vector>

#include "cutsplice.h"

namespace splicora::testing {

class RecordingLog : public cutsplice::LogSink {
  public:
    void mesOut(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

}  // namespace splicora::testing
