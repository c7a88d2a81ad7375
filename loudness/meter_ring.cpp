/*
 * Runs each meter on its own thread over a ring of kBuffers buffers. The decoder calls next, fills
 * the buffer it gets, and calls pass; then it calls close once the audio ends. m_filled counts the
 * buffers passed and m_done counts the buffers each meter has measured, and buffer n sits in slot
 * n % kBuffers. The destructor closes the ring and joins the threads.
 */
#include "meter_ring.h"

#include <algorithm>
#include <system_error>

namespace splicora::loudness {

MeterRing::MeterRing(size_t bufferSamples, size_t channels, std::vector<Measure> meters)
    : m_channels(channels), m_meters(std::move(meters)), m_done(m_meters.size(), 0) {
    for (auto& b : m_buffers) b.resize(bufferSamples);
    for (size_t i = 0; i < m_meters.size(); ++i) {
        try {
            m_threads.emplace_back([this, i] { run(i); });
        } catch (const std::system_error&) {
            std::lock_guard lock(m_mutex);
            m_ok = false;  // the threads that run end, and next() gives nothing
            break;
        }
    }
}

MeterRing::~MeterRing() {
    close();
    for (auto& t : m_threads) t.join();
}

std::vector<float>* MeterRing::next() {
    std::unique_lock lock(m_mutex);
    // The slot is free once every meter has measured the buffer that used it kBuffers passes ago.
    // With m_filled at 8, a meter whose done is 0 still holds slot 0.
    m_changed.wait(lock, [this] {
        return !m_ok ||
               std::ranges::all_of(m_done, [this](uint64_t d) { return d + kBuffers > m_filled; });
    });
    return m_ok ? &m_buffers[m_filled % kBuffers] : nullptr;
}

void MeterRing::pass(size_t samples) {
    {
        std::lock_guard lock(m_mutex);
        // The size is stored under the lock before the count rises, so a meter that sees the new
        // buffer also sees its size.
        m_sizes[m_filled % kBuffers] = samples;
        ++m_filled;
    }
    m_changed.notify_all();
}

bool MeterRing::close() {
    std::unique_lock lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
    // A second close, the destructor's, finds every count already equal and returns at once.
    m_changed.wait(lock, [this] {
        return !m_ok || std::ranges::all_of(m_done, [this](uint64_t d) { return d == m_filled; });
    });
    return m_ok;
}

void MeterRing::run(size_t meter) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        uint64_t& done = m_done[meter];
        m_changed.wait(lock, [&] { return done < m_filled || m_closed || !m_ok; });
        // After close, a meter keeps measuring until it has caught up with every buffer passed.
        if (!m_ok || done == m_filled) return;  // closed, or another meter failed
        const std::vector<float>& buffer = m_buffers[done % kBuffers];
        const size_t samples = m_sizes[done % kBuffers];
        // The lock is released while measuring, so the decoder and the other meter can go on. This
        // buffer is not decoded into again until this meter's done rises.
        lock.unlock();
        const bool ok = m_meters[meter](buffer.data(), samples / m_channels);
        lock.lock();
        m_ok = m_ok && ok;
        ++done;
        // Wakes the decoder waiting in next or close, and the other meters.
        m_changed.notify_all();
    }
}

}  // namespace splicora::loudness
