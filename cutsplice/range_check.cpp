/*
 * Runs rangeRefusal for a cut record on a std::async thread through the source's twin reader, or
 * inline when there is no twin or no thread. refusal() moves the future's result into m_outcome
 * once, and passed() and refusedAlready() go through it. The destructor sets m_stop so a running
 * read ends between chunks before it waits.
 */
#include "range_check.h"

#include <chrono>
#include <memory>
#include <system_error>

#include "record_source.h"

namespace splicora::cutsplice {

RangeCheck::RangeCheck(analysis::ByteReader& source, const CutRecord& rec,
                       std::function<void()> passed) {
    const auto check = [rec, passed](analysis::ByteReader& reader, const std::atomic<bool>* stop) {
        std::optional<std::string> refusal = rangeRefusal(reader, rec, stop);
        if (!refusal && passed) passed();
        return refusal;
    };
    // When std::async throws system_error because no thread can be started, control falls through
    // to the inline check.
    if (std::shared_ptr<analysis::ByteReader> twin = source.twin()) {
        const std::atomic<bool>* stop = &m_stop;
        try {
            m_pending =
                std::async(std::launch::async, [twin, stop, check] { return check(*twin, stop); });
            return;
        } catch (const std::system_error&) {
        }
    }
    m_outcome = check(source, nullptr);
}

RangeCheck::~RangeCheck() {
    m_stop.store(true, std::memory_order_relaxed);
    if (m_pending.valid()) m_pending.wait();
}

const std::optional<std::string>& RangeCheck::refusal() {
    if (!m_outcome) m_outcome = m_pending.get();
    return *m_outcome;
}

bool RangeCheck::passed(LogSink& log) {
    if (const std::optional<std::string>& line = refusal()) {
        log.mesOut(*line);
        return false;
    }
    return true;
}

bool RangeCheck::refusedAlready() {
    // A zero-second wait only polls, so a check still running is not yet a refusal.
    if (!m_outcome && m_pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    return refusal().has_value();
}

}  // namespace splicora::cutsplice
