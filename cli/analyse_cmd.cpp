#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "analysis.h"
#include "capture_host.h"
#include "commands.h"
#include "json.h"
#include "json_line.h"

namespace splicora::cli {

std::string toTerminalText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i];
    }
    return out;
}

int runAnalyse(const std::vector<std::string>& args) {
    std::string path;
    bool json = false;
    if (const int bad = parsePathAndJson(args, "analyse", "FILE", path, json)) return bad;

    CaptureHost host;
    const analysis::AnalysisResult r = analysis::analyse(path, host);
    if (json) {
        JsonObject o;
        o.add("path", path)
            .add("complete", r.complete)
            .add("tag_pane", host.tagPane)
            .add("info_pane", host.infoPane)
            .add("log", host.log)
            .add("head_skip", r.headSkip)
            .add("calc_seconds", r.calcSeconds);
        JsonObject tail;
        tail.add("last_frame_len", r.lastFrameLen);
        if (r.complete) tail.add("frame_count", r.frameCount());
        // The frame index streams out through a fixed buffer.
        std::cout.flush();
        JsonLineWriter(STDOUT_FILENO).members(o).add("frame_index", r.frameIndex).members(tail).finish();
    } else {
        std::cout << "[タグ]\n"
                  << toTerminalText(host.tagPane) << "\n[Mpeg Audio 情報]\n"
                  << toTerminalText(host.infoPane) << "\n[処理ログ]\n"
                  << toTerminalText(host.log);
    }
    return r.complete ? 0 : 1;
}

}  // namespace splicora::cli
