/*
 * Keeps the edit history as whole copies of the edit list with an index to the one shown, so undo
 * and redo only move the index. Adding cuts off the copies after the index and appends a new one.
 * The index of the last written copy lets unwritten compare it with the shown one, and the queries
 * derive deleted spans, the level hull and per-granule step changes from the shown copy.
 */
#include "edit_list.h"

#include <algorithm>
#include <utility>

#include "level_rules.h"

namespace splicora::window {

void EditList::add(Edit edit) {
    if (edit.first > edit.last) std::swap(edit.first, edit.last);
    std::vector<Edit> next = edits();
    // Only the newest edit is looked at. Two 1-step presses on frames 10-20 leave one gain of 2
    // steps, and undo returns to the copy with 1 step.
    if (edit.kind == EditKind::Gain && !next.empty() && next.back().kind == EditKind::Gain &&
        next.back().first == edit.first && next.back().last == edit.last) {
        next.back().steps += edit.steps;
    } else {
        next.push_back(edit);
    }
    // If the written copy was among those dropped, none can match it any more, so m_writtenLost
    // keeps unwritten true until markWritten.
    m_states.resize(m_at + 1);
    if (m_written > m_at) m_writtenLost = true;
    m_states.push_back(std::move(next));
    ++m_at;
}

bool EditList::undo() {
    if (!canUndo()) return false;
    --m_at;
    return true;
}

bool EditList::redo() {
    if (!canRedo()) return false;
    ++m_at;
    return true;
}

bool EditList::unwritten() const {
    if (m_writtenLost) return true;
    // A copy at another index that holds an equal edit list still counts as written.
    return m_at != m_written && m_states[m_at] != m_states[m_written];
}

void EditList::clear() { *this = EditList(); }

std::vector<FrameSpan> EditList::deletedSpans() const {
    std::vector<FrameSpan> spans;
    for (const Edit& e : edits())
        if (e.kind == EditKind::Delete) spans.push_back({e.first, e.last});
    // Sorting by first lets a span starting at most one frame after the previous end be joined:
    // 3-5, 4-8 and 9-10 become 3-10.
    std::sort(spans.begin(), spans.end(),
              [](const FrameSpan& a, const FrameSpan& b) { return a.first < b.first; });
    std::vector<FrameSpan> joined;
    for (const FrameSpan& s : spans) {
        if (!joined.empty() && s.first <= joined.back().last + 1) {
            joined.back().last = std::max(joined.back().last, s.last);
        } else {
            joined.push_back(s);
        }
    }
    return joined;
}

bool EditList::hasDeletions() const {
    return std::any_of(edits().begin(), edits().end(),
                       [](const Edit& e) { return e.kind == EditKind::Delete; });
}

std::optional<FrameSpan> EditList::levelHull() const {
    std::optional<FrameSpan> hull;
    for (const Edit& e : edits()) {
        if (e.kind == EditKind::Delete) continue;
        if (!hull) {
            hull = FrameSpan{e.first, e.last};
        } else {
            hull->first = std::min(hull->first, e.first);
            hull->last = std::max(hull->last, e.last);
        }
    }
    return hull;
}

std::optional<int> EditList::levelSteps(int64_t frame, int granule, int granulesPerFrame,
                                        int64_t firstAudio) const {
    int steps = 0;
    for (const Edit& e : edits()) {
        if (e.kind == EditKind::Delete || frame < e.first || frame > e.last) continue;
        if (e.kind == EditKind::Gain) {
            steps += e.steps;
            continue;
        }
        // A fade counts the granules of the audio frames in its range.
        const int64_t from = std::max(e.first, firstAudio);
        if (frame < from) continue;
        // With 2 granules per frame, firstAudio 2 and a fade over frames 5-8, count is 8, and
        // granule 1 of frame 6 gives j 3.
        const int64_t j = (frame - from) * granulesPerFrame + granule;
        const int64_t count = (e.last - from + 1) * granulesPerFrame;
        const std::optional<int> fade = level::fadeSteps(
            j, count,
            e.kind == EditKind::FadeIn ? level::FadeDirection::In : level::FadeDirection::Out);
        // A silent granule makes the whole result nothing, whatever gains also cover it.
        if (!fade) return std::nullopt;
        steps += *fade;
    }
    return steps;
}

}  // namespace splicora::window
