// The check that the source still holds the bytes a cut record describes
// (the CRC-32 of the cut's range), made on a thread of its own through a
// second reader of the same open file, so that a write-back reads the range
// beside its copies instead of before them. The caller takes the outcome
// before it commits anything.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "cut_record.h"
#include "cutsplice.h"
#include "file_io.h"

namespace splicora::cutsplice {

class RangeCheck {
  public:
    // Starts the check. A reader that gives no twin, or no thread to be had,
    // and the check is made here and now through source itself. passed, when
    // given, runs once the range has been found to match, on the check's
    // thread (or here).
    RangeCheck(analysis::ByteReader& source, const CutRecord& rec,
               std::function<void()> passed = {});
    // Stops the reading and waits for the thread.
    ~RangeCheck();
    RangeCheck(const RangeCheck&) = delete;
    RangeCheck& operator=(const RangeCheck&) = delete;

    // Waits for the outcome: the refusal line (the range changed, or could
    // not be read), or nothing when the range matches the record or the
    // record holds no CRC.
    const std::optional<std::string>& refusal();
    // True when the range matches; otherwise the refusal is logged.
    bool passed(LogSink& log);
    // Without waiting: true once the check has ended in a refusal.
    bool refusedAlready();

  private:
    std::atomic<bool> m_stop{false};
    std::future<std::optional<std::string>> m_pending;
    std::optional<std::optional<std::string>> m_outcome;  // once known
};

}  // namespace splicora::cutsplice
