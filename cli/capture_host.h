// The command line's host for the core: it collects the log and the panes as
// the window would show them, to print once the command has run.
#pragma once

#include <string>

#include "host.h"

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
    void setProgress(int) override {}
    void disableControls() override {}

    std::string infoPane;
    std::string tagPane;
    std::string log;
};

// CR LF to LF, for text meant for a terminal.
std::string toTerminalText(const std::string& s);

}  // namespace splicora::cli
