// The seam healer on transients: drum-like files (kicks, snares, hi-hats)
// edited by splicora-cli (delete, join, splice --reencode, splice
// --from-wav), each seam's SNR against the ideal audio beside a whole-file
// lame re-encode of that ideal in the same window (4 frames each side).
//
// usage: bench_transients [FOLDER]   (files are made there and removed; default /tmp)
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "seam_quality.h"

using namespace splicora::heal_test;

int main(int argc, char** argv) {
    const std::filesystem::path dir = std::filesystem::path(argc > 1 ? argv[1] : "/tmp") /
                                      ("splicora-bench-transients-" + std::to_string(::getpid()));
    using Edit = TransientCase::Edit;
    const TransientCase cases[] = {
        {"delete, 128 kb/s", "-b 128", Edit::Delete},
        {"delete, -V2", "-V2", Edit::Delete},
        {"join, 128 kb/s", "-b 128", Edit::Join},
        {"join, -V2", "-V2", Edit::Join},
        {"delete, 192 kb/s", "-b 192", Edit::Delete},
        {"splice --reencode, 128 kb/s", "-b 128", Edit::Reencode},
        {"splice --reencode, 192 kb/s", "-b 192", Edit::Reencode},
        {"splice --from-wav, 128 kb/s", "-b 128", Edit::FromWav},
        {"splice --from-wav, 192 kb/s", "-b 192", Edit::FromWav},
    };
    int failed = 0;
    double worst = 99;
    std::printf("%-30s %-6s %8s %8s %8s\n", "edit", "seam", "ours", "whole", "ours-whole");
    for (const TransientCase& c : cases) {
        const Measured m = measureTransients(c, dir / "case");
        std::filesystem::remove_all(dir / "case");
        if (!m.error.empty()) {
            std::printf("%-30s failed: %s\n", c.name.c_str(), m.error.c_str());
            ++failed;
            continue;
        }
        for (size_t i = 0; i < m.figures.ours.size(); ++i) {
            const double d = m.figures.ours[i] - m.figures.whole[i];
            worst = std::min(worst, d);
            std::printf("%-30s %-6zu %8.1f %8.1f %+8.1f\n", c.name.c_str(), i + 1,
                        m.figures.ours[i], m.figures.whole[i], d);
        }
    }
    std::filesystem::remove_all(dir);
    std::printf("worst: %+.1f dB against the whole-file re-encode\n", worst);
    return failed == 0 ? 0 : 1;
}
