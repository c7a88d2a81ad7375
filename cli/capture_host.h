// The command line's host for the core: it collects the log and the panes as
// the window would show them, to print once the command has run.
#pragma once

#include <string>

#include "analysis.h"
#include "host.h"
#include "progress.h"

namespace splicora::cli {

class CaptureHost : public analysis::AnalysisHost {
  public:
    void mesOut(const std::string& line) override { log += line + "\r\n"; }
    void appendPane(analysis::Pane pane, const std::string& text) override {
        (pane == analysis::Pane::Info ? infoPane : tagPane) += text;
    }
    void clearTexts() override {
        infoPane.clear();
        log.clear();
        tagPane.clear();
    }
    void setCaption(analysis::Caption, const std::string&) override {}
    // The analysis's percent, to the progress line when there is one.
    void setProgress(int value) override {
        if (progress) progress->set(value / 100.0);
    }
    void disableControls() override {}

    std::string infoPane;
    std::string tagPane;
    std::string log;
    ProgressLine* progress = nullptr;
};

// The analysis of path into host, shown on progress as its stage.
inline analysis::AnalysisResult analyseShowingProgress(const std::string& path, CaptureHost& host,
                                                       ProgressLine& progress) {
    progress.stage(stages::kAnalysing);
    host.progress = &progress;
    analysis::AnalysisResult r = analysis::analyse(path, host);
    host.progress = nullptr;
    return r;
}

// CR LF to LF and each line in the user's language (messages.h), for text
// meant for a terminal.
std::string toTerminalText(const std::string& s);

}  // namespace splicora::cli
