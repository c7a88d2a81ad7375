// What the analysis needs from the program that hosts it.
//
// The window routes these calls to its controls, the command line to stdout.
// The core never prints and never touches a control itself.
#pragma once

#include <string>

namespace splicora::analysis {

enum class Pane { Info, Tag };                      // Text1, Text4
enum class Caption { Label7, Label8, Label9, Label10 };

class AnalysisHost {
public:
    virtual ~AnalysisHost() = default;
    // mes_out: one line into the processing log (Text2). The text may itself
    // hold CR LF; the host appends CR LF after it.
    virtual void mesOut(const std::string& line) = 0;
    // Appends text (ending in CR LF) to a pane.
    virtual void appendPane(Pane pane, const std::string& text) = 0;
    // Empties Text1, Text2 and Text4, in this order.
    virtual void clearTexts() = 0;
    virtual void setCaption(Caption label, const std::string& text) = 0;
    virtual void setProgress(int value) = 0;
    // mukou: disables the controls that need an analysed file.
    virtual void disableControls() = 0;
    // Lets pending window events run (once per scanned frame).
    virtual void processEvents() {}
    // True when the analysis must stop at once (the window is closing).
    virtual bool shouldStop() { return false; }
};

// A host that shows nothing: for benchmarks, fuzzing and tests that only
// look at the result.
class SilentHost : public AnalysisHost {
public:
    void mesOut(const std::string&) override {}
    void appendPane(Pane, const std::string&) override {}
    void clearTexts() override {}
    void setCaption(Caption, const std::string&) override {}
    void setProgress(int) override {}
    void disableControls() override {}
};

}  // namespace splicora::analysis
