// The header correction's reading done on a thread of its own while the
// copies run, through second readers of the same open files, so the
// write-back reads its inputs about once in the time of one copy. The result
// is taken after the copies and written over the output's header.
#pragma once

#include <atomic>
#include <future>
#include <memory>

#include "header_update.h"

namespace splicora::cutsplice {

class BackgroundHeaderPlan {
  public:
    // Starts planning on a thread of its own; nothing when the readers give
    // no twins or no thread can be started (the caller plans in line then).
    static std::unique_ptr<BackgroundHeaderPlan> start(const analysis::ByteReader& source,
                                                       const analysis::ByteReader& cut,
                                                       const SourceLayout& layout,
                                                       const CutAudio& audio,
                                                       const HeaderTarget& target,
                                                       const InputPatches& patches);
    // Stops the reading and waits for the thread.
    ~BackgroundHeaderPlan();
    BackgroundHeaderPlan(const BackgroundHeaderPlan&) = delete;
    BackgroundHeaderPlan& operator=(const BackgroundHeaderPlan&) = delete;

    // Waits for the plan.
    HeaderPlan result();

  private:
    BackgroundHeaderPlan() = default;

    std::atomic<bool> m_stop{false};
    std::future<HeaderPlan> m_result;
};

}  // namespace splicora::cutsplice
