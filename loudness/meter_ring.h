// Decoded audio passes from the decoder to the meters through a ring of
// buffers: each meter measures every buffer in turn on a thread of its own,
// and a buffer is decoded into again once every meter is done with it. The
// decoder can run several buffers ahead, so the threads even out the work of
// passages that one of them finds harder than the others do.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace splicora::loudness {

class MeterRing {
  public:
    // A meter's measurement of interleaved sample frames; false when it failed.
    using Measure = std::function<bool(const float* samples, size_t frames)>;

    static constexpr size_t kBuffers = 8;

    // Buffers of bufferSamples samples (whole frames of channels samples).
    // A meter that gets no thread counts as failed.
    MeterRing(size_t bufferSamples, size_t channels, std::vector<Measure> meters);
    ~MeterRing();
    MeterRing(const MeterRing&) = delete;
    MeterRing& operator=(const MeterRing&) = delete;

    // The next buffer to decode into, once every meter is done with it;
    // nothing once a meter has failed.
    std::vector<float>* next();
    // The buffer next() gave holds samples samples, whole frames, for the meters.
    void pass(size_t samples);
    // No more buffers: waits until the meters have measured every one
    // passed; false when any of them failed.
    bool close();

  private:
    void run(size_t meter);

    const size_t m_channels;
    std::vector<Measure> m_meters;
    std::array<std::vector<float>, kBuffers> m_buffers;
    std::array<size_t, kBuffers> m_sizes{};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_filled = 0;         // buffers passed to the meters
    std::vector<uint64_t> m_done;  // buffers each meter has measured
    bool m_closed = false, m_ok = true;
    std::vector<std::thread> m_threads;
};

}  // namespace splicora::loudness
