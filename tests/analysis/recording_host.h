// An analysis host that keeps what the window would show: log, panes,
// captions, progress values, and how often it was asked to yield.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host.h"

namespace splicora::testing {

class RecordingHost : public analysis::AnalysisHost {
public:
    void mesOut(const std::string& line) override {
        log += line + "\r\n";
        lines.push_back(line);
    }
    void appendPane(analysis::Pane pane, const std::string& t) override {
        (pane == analysis::Pane::Info ? info : tag) += t;
    }
    void clearTexts() override {
        info.clear();
        log.clear();
        lines.clear();
        tag.clear();
        ++clears;
    }
    void setCaption(analysis::Caption c, const std::string& t) override { captions[c] = t; }
    void setProgress(int v) override { progress.push_back(v); }
    void disableControls() override { ++disables; }
    void processEvents() override { ++yields; }
    bool shouldStop() override { return stopAfterYields >= 0 && yields > stopAfterYields; }

    std::string log, info, tag;
    std::vector<std::string> lines;
    std::map<analysis::Caption, std::string> captions;
    std::vector<int> progress;
    int clears = 0, disables = 0, yields = 0;
    int stopAfterYields = -1;
};

}  // namespace splicora::testing
