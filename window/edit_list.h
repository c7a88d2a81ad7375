// The edit list: what the user asked to do to the loaded file (delete a
// range, change its level, fade it in or out), kept apart from the file until
// it is written, with undo and redo. Ranges are frame numbers from 1, both
// ends included, of the file as it was loaded: an edit never shifts another.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace splicora::window {

enum class EditKind { Delete, Gain, FadeIn, FadeOut };

struct Edit {
    EditKind kind = EditKind::Delete;
    int64_t first = 0;
    int64_t last = 0;
    int steps = 0;  // Gain: global_gain steps of 1.5 dB, up or down
    bool operator==(const Edit&) const = default;
};

struct FrameSpan {
    int64_t first = 0;
    int64_t last = 0;
    bool operator==(const FrameSpan&) const = default;
};

class EditList {
  public:
    // Adds an edit, dropping what could be redone. A gain on the range of
    // the newest edit, itself a gain, is folded into it: pressing "up" twice
    // makes one gain of two steps, undone at one step a time. A range with
    // first > last is taken with its ends swapped.
    void add(Edit edit);
    bool canUndo() const { return m_at > 0; }
    bool canRedo() const { return m_at + 1 < m_states.size(); }
    // Steps back or forward through the states; false when there is none.
    bool undo();
    bool redo();

    const std::vector<Edit>& edits() const { return m_states[m_at]; }
    bool empty() const { return edits().empty(); }
    // True when the edits shown differ from those last written (or, before
    // any write, when there are edits at all).
    bool unwritten() const;
    void markWritten() {
        m_written = m_at;
        m_writtenLost = false;
    }
    // Forgets everything (another file).
    void clear();

    // The deleted frames, in order, overlapping and touching ranges joined.
    std::vector<FrameSpan> deletedSpans() const;
    bool hasDeletions() const;
    // The frames from the first level edit's first to the last one's last
    // (gains and fades); nothing when there is none.
    std::optional<FrameSpan> levelHull() const;
    // The global_gain step change of granule g (from 0) of frame `frame`,
    // all gains and fades together; nothing for silence (a fade's silent
    // end). Frames before firstAudio hold no audio (the encoder's header
    // frame) and are not counted in a fade's granules; each audio frame has
    // granulesPerFrame granules. A fade follows the command line's curve.
    std::optional<int> levelSteps(int64_t frame, int granule, int granulesPerFrame,
                                  int64_t firstAudio) const;

  private:
    std::vector<std::vector<Edit>> m_states{{}};
    size_t m_at = 0;
    size_t m_written = 0;
    // Set when the written state was dropped from the states (an edit after
    // an undo past it): no state is the written one any more.
    bool m_writtenLost = false;
};

}  // namespace splicora::window
