/*
 * Runs planHeaderUpdate on a std::async thread over twin readers while the caller goes on. The
 * destructor raises the stop flag and waits, and result() hands the plan over once.
 */
#include "background_header.h"

#include <system_error>

namespace splicora::cutsplice {

std::unique_ptr<BackgroundHeaderPlan> BackgroundHeaderPlan::start(
    const analysis::ByteReader& source, const analysis::ByteReader& cut, const SourceLayout& layout,
    const CutAudio& audio, const HeaderTarget& target, const InputPatches& patches) {
    std::shared_ptr<analysis::ByteReader> sourceTwin = source.twin();
    std::shared_ptr<analysis::ByteReader> cutTwin = cut.twin();
    // A null return tells the caller to plan in line instead.
    if (!sourceTwin || !cutTwin) return nullptr;
    std::unique_ptr<BackgroundHeaderPlan> plan(new BackgroundHeaderPlan);
    // The thread works on copies of the plan's parts: the copies go on
    // changing the write-back's plan meanwhile.
    const std::atomic<bool>* stop = &plan->m_stop;
    try {
        // The lambda copies its inputs. The shared twins keep the second readers alive, and stop
        // stays valid because the destructor waits for the thread.
        plan->m_result = std::async(std::launch::async, [=] {
            return planHeaderUpdate(*sourceTwin, *cutTwin, layout, audio, target, patches, stop);
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return plan;
}

BackgroundHeaderPlan::~BackgroundHeaderPlan() {
    m_stop.store(true, std::memory_order_relaxed);
    // The wait keeps m_stop alive until the thread has finished reading it.
    if (m_result.valid()) m_result.wait();
}

HeaderPlan BackgroundHeaderPlan::result() {
    // get() empties the future, so a second call returns the failed plan {false, ...}.
    return m_result.valid() ? m_result.get() : HeaderPlan{false, {}, std::nullopt};
}

}  // namespace splicora::cutsplice
