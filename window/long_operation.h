// A long operation of the window (a cut, a write-back, the dry run before
// either) run on a thread of its own, so that the window keeps answering.
// The operation works through a file system that counts the bytes it writes,
// for the progress bar, and that fails every read, write and commit once the
// user has cancelled: the writer then drops its temporary file and nothing is
// written. Its log lines come back to the window's thread in order, and the
// end of the operation after the last of them.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "cutsplice.h"
#include "file_io.h"

namespace splicora::window {

// What the operation's file system and the operation share across threads.
struct OperationState {
    // Running until the user cancels, or until the first commit: from then
    // on the outputs are being put in place, and a cancel would leave only
    // some of them (a cut without its record).
    enum Phase { Running, Cancelled, Committing };
    std::atomic<int> phase{Running};
    // Set once a read, write or commit was refused for the cancel: the
    // operation has then written nothing, and what it logs afterwards is the
    // failure the refusal caused.
    std::atomic<bool> refused{false};
    // Set when a commit found a file at its target that it must keep: the
    // operation has then put nothing in place, and what it logs afterwards
    // is the failure that refusal caused.
    std::atomic<bool> keptExisting{false};
    std::atomic<int64_t> written{0};   // bytes handed to the writers
    std::atomic<int64_t> expected{0};  // bytes the operation is thought to write
    // Set when no existing file may be replaced: each writer refuses to
    // commit over a file that is at its target by then.
    bool keepExisting = false;
    // Whether the operation may read on a second thread of its own (the
    // core's twin readers). Not on two processors or fewer: the window's
    // thread needs one, and while it paints it waits for the paint engine's
    // own helper threads, which would queue behind the operation's two.
    bool readsAlongside = true;

    bool cancelled() const { return phase.load() == Cancelled; }
};

// Runs the operation's reads and writes through `inner`, counting and
// cancellable as above.
class CancellableFileSystem : public analysis::FileSystem {
  public:
    CancellableFileSystem(analysis::FileSystem& inner, std::shared_ptr<OperationState> state)
        : m_inner(inner), m_state(std::move(state)) {}

    std::unique_ptr<analysis::ByteReader> openReader(const std::string& path,
                                                     analysis::OpenError& err) override;
    std::unique_ptr<analysis::ByteWriter> createWriter(const std::string& target,
                                                       analysis::OpenError& err) override;
    bool sameFile(const std::string& a, const std::string& b) override;
    bool exists(const std::string& path) override;
    bool removeFile(const std::string& path) override;

  private:
    analysis::FileSystem& m_inner;
    std::shared_ptr<OperationState> m_state;
};

class LongOperation : public QObject {
    Q_OBJECT
  public:
    // The work: the core's command run against the file system and log given.
    using Work = std::function<void(analysis::FileSystem&, cutsplice::LogSink&)>;

    // Whether the operation's outputs may replace files at their targets.
    enum class Targets { MayReplace, KeepExisting };

    using QObject::QObject;
    // Cancels a running operation and waits for its thread.
    ~LongOperation() override;

    // Runs work over fs on a thread of its own (on this one when no thread
    // can be had). expectedBytes, which the work may correct through
    // setExpectedBytes(), is what progress() counts against. done runs on
    // this object's thread after the operation's last log line. False, and
    // nothing run, while another operation runs.
    bool start(analysis::FileSystem& fs, int64_t expectedBytes, Work work,
               std::function<void()> done, Targets targets = Targets::MayReplace);

    bool running() const { return m_running; }
    // Asks the running operation to stop writing; see OperationState.
    void cancel();
    // Whether the operation that ended last stopped for a cancel, with
    // nothing written.
    bool wasCancelled() const { return m_state && m_state->refused.load(); }
    // Whether the operation that ended last stopped at a file that appeared
    // at one of its targets meanwhile, which it kept (Targets::KeepExisting).
    bool keptExisting() const { return m_state && m_state->keptExisting.load(); }
    // Bytes written so far, and 0 to 99 of the expected bytes.
    int64_t written() const { return m_state ? m_state->written.load() : 0; }
    int progress() const;
    // Thread-safe: the work's better estimate of what it will write.
    void setExpectedBytes(int64_t bytes);

  signals:
    // One line of the operation's log, on this object's thread.
    void logLine(const QString& line);

  private:
    void finish();

    std::shared_ptr<OperationState> m_state;
    std::thread m_thread;
    std::function<void()> m_done;
    bool m_running = false;
};

}  // namespace splicora::window
