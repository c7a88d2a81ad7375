/*
 * Wraps the file system so that the readers and writers it hands out share one OperationState with
 * the LongOperation that started them. Each of their calls fails once the user has cancelled, and
 * the writers count the bytes they are given. The first commit sets the phase to Committing, after
 * which a cancel no longer takes. start() runs the work on a std::thread, and finish() then joins
 * that thread on the window's thread and calls done.
 */
#include "long_operation.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <system_error>

namespace splicora::window {

namespace {

// True, and the refusal noted, when the user has cancelled.
bool refuse(OperationState& state) {
    // The phase is read fresh on each call, so a cancel from the window's thread takes effect at
    // the next read, write or commit.
    if (!state.cancelled()) return false;
    state.refused = true;
    return true;
}

class CancellableReader : public analysis::ByteReader {
  public:
    CancellableReader(std::unique_ptr<analysis::ByteReader> inner,
                      std::shared_ptr<OperationState> state)
        : m_inner(std::move(inner)), m_state(std::move(state)) {}

    int64_t size() const override { return m_inner->size(); }
    bool read(int64_t pos, uint8_t* out, size_t n) override {
        return !refuse(*m_state) && m_inner->read(pos, out, n);
    }
    bool readExact(int64_t pos, uint8_t* out, size_t n) override {
        return !refuse(*m_state) && m_inner->readExact(pos, out, n);
    }
    std::string error() const override { return m_inner->error(); }
    uint32_t permissions() const override { return m_inner->permissions(); }
    // With readsAlongside false the core gets no twin and reads on one thread; a twin shares the
    // same state, so a cancel reaches it too.
    std::unique_ptr<analysis::ByteReader> twin() const override {
        if (!m_state->readsAlongside) return nullptr;
        std::unique_ptr<analysis::ByteReader> t = m_inner->twin();
        if (!t) return nullptr;
        return std::make_unique<CancellableReader>(std::move(t), m_state);
    }

  private:
    std::unique_ptr<analysis::ByteReader> m_inner;
    std::shared_ptr<OperationState> m_state;
};

class CancellableWriter : public analysis::ByteWriter {
  public:
    CancellableWriter(std::unique_ptr<analysis::ByteWriter> inner,
                      std::shared_ptr<OperationState> state)
        : m_inner(std::move(inner)), m_state(std::move(state)) {}

    bool write(const uint8_t* data, size_t n) override {
        if (refuse(*m_state)) return false;
        // Counted before the inner write, whether or not that write succeeds; rewrites are not
        // counted.
        m_state->written += static_cast<int64_t>(n);
        return m_inner->write(data, n);
    }
    bool canRewrite() const override { return m_inner->canRewrite(); }
    bool rewrite(int64_t pos, const uint8_t* data, size_t n) override {
        return !refuse(*m_state) && m_inner->rewrite(pos, data, n);
    }
    bool finish() override { return !refuse(*m_state) && m_inner->finish(); }
    void deferFolderSync() override { m_inner->deferFolderSync(); }
    void startWriteOut() override { m_inner->startWriteOut(); }
    void writeBehind() override { m_inner->writeBehind(); }
    void dataWrittenOut() override { m_inner->dataWrittenOut(); }
    void refuseReplace() override { m_inner->refuseReplace(); }
    bool replaceRefused() const override { return m_inner->replaceRefused(); }
    bool commit() override {
        // A commit goes ahead from Running or from a phase already at Committing. With two
        // outputs, the first commit sets Committing, a later cancel finds no Running phase to
        // replace, and the second commit still runs. A Cancelled phase refuses the commit and
        // aborts the inner writer.
        int phase = OperationState::Running;
        if (m_state->phase.compare_exchange_strong(phase, OperationState::Committing) ||
            phase == OperationState::Committing) {
            if (m_inner->commit()) return true;
            // A refused replacement under KeepExisting is recorded, so keptExisting() reports it
            // and QueuedLog drops the failure lines that follow.
            if (m_state->keepExisting && m_inner->replaceRefused()) m_state->keptExisting = true;
            return false;
        }
        m_state->refused = true;
        m_inner->abort();
        return false;
    }
    void abort() override { m_inner->abort(); }
    std::string error() const override { return m_inner->error(); }
    void limitPermissions(uint32_t bits) override { m_inner->limitPermissions(bits); }

  private:
    std::unique_ptr<analysis::ByteWriter> m_inner;
    std::shared_ptr<OperationState> m_state;
};

// Hands the operation's log lines to the window's thread, in order, until a
// refusal for the cancel: the lines after it only tell of the failure the
// refusal caused.
class QueuedLog : public cutsplice::LogSink {
  public:
    QueuedLog(LongOperation* target, std::shared_ptr<OperationState> state)
        : m_target(target), m_state(std::move(state)) {}

    void mesOut(const std::string& line) override {
        if (m_state->refused || m_state->keptExisting) return;
        LongOperation* target = m_target;
        // The text is copied into a QString here, so the std::string may go as soon as mesOut
        // returns.
        QMetaObject::invokeMethod(
            target, [target, text = QString::fromStdString(line)] { emit target->logLine(text); },
            Qt::QueuedConnection);
    }

  private:
    LongOperation* m_target;
    std::shared_ptr<OperationState> m_state;
};

}  // namespace

std::unique_ptr<analysis::ByteReader> CancellableFileSystem::openReader(const std::string& path,
                                                                        analysis::OpenError& err) {
    // Refused before anything is opened; err is then left as the caller passed it.
    if (refuse(*m_state)) return nullptr;
    std::unique_ptr<analysis::ByteReader> r = m_inner.openReader(path, err);
    if (!r) return nullptr;
    return std::make_unique<CancellableReader>(std::move(r), m_state);
}

std::unique_ptr<analysis::ByteWriter> CancellableFileSystem::createWriter(
    const std::string& target, analysis::OpenError& err) {
    if (refuse(*m_state)) return nullptr;
    std::unique_ptr<analysis::ByteWriter> w = m_inner.createWriter(target, err);
    if (!w) return nullptr;
    // Set on the inner writer before it is wrapped, so its commit will not replace a file found at
    // the target.
    if (m_state->keepExisting) w->refuseReplace();
    // A long output written out at once would hold up the window's painting.
    w->writeBehind();
    return std::make_unique<CancellableWriter>(std::move(w), m_state);
}

bool CancellableFileSystem::sameFile(const std::string& a, const std::string& b) {
    return m_inner.sameFile(a, b);
}

bool CancellableFileSystem::exists(const std::string& path) { return m_inner.exists(path); }

bool CancellableFileSystem::removeFile(const std::string& path) {
    return !refuse(*m_state) && m_inner.removeFile(path);
}

LongOperation::~LongOperation() {
    // The thread's work posts log lines and finish() to this object, so the thread is joined
    // before the members go.
    cancel();
    if (m_thread.joinable()) m_thread.join();
}

bool LongOperation::start(analysis::FileSystem& fs, int64_t expectedBytes, Work work,
                          std::function<void()> done, Targets targets) {
    if (m_running) return false;
    // A fresh state for each operation, kept after it ends so that wasCancelled(), keptExisting()
    // and written() report on the operation that ended last.
    m_state = std::make_shared<OperationState>();
    m_state->expected = expectedBytes;
    m_state->keepExisting = targets == Targets::KeepExisting;
    m_state->readsAlongside = QThread::idealThreadCount() > 2;
    m_done = std::move(done);
    m_running = true;
    // fs is captured by reference, so the caller's file system must outlive the operation; the
    // state is captured by value, which keeps it alive on the thread.
    auto run = [this, &fs, state = m_state, work = std::move(work)] {
        CancellableFileSystem cancellable(fs, state);
        QueuedLog log(this, state);
        work(cancellable, log);
        // Queued behind the last log line.
        QMetaObject::invokeMethod(this, &LongOperation::finish, Qt::QueuedConnection);
    };
    try {
        // std::thread throws std::system_error when no thread can be started. run() then blocks
        // this thread until the work ends, and the queued finish() still arrives later from the
        // event loop, with m_thread not joinable.
        m_thread = std::thread(run);
    } catch (const std::system_error&) {
        run();  // no thread to be had: the window waits
    }
    return true;
}

void LongOperation::finish() {
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    // Moved out and cleared before the call, so done may start the next operation and set a new
    // m_done without it being cleared afterwards.
    const std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done) done();
}

void LongOperation::cancel() {
    if (!m_state) return;
    int phase = OperationState::Running;
    // Only Running becomes Cancelled: after the first commit a cancel does nothing, and a repeated
    // cancel changes nothing.
    m_state->phase.compare_exchange_strong(phase, OperationState::Cancelled);
}

int LongOperation::progress() const {
    if (!m_state) return 0;
    const int64_t expected = m_state->expected.load();
    if (expected <= 0) return 0;
    // Bytes written against those expected, capped at 99 so the bar never reads complete before
    // finish(): 50 of 200 bytes gives 25, and 300 of 200 gives 99.
    return static_cast<int>(std::min<int64_t>(99, m_state->written.load() * 100 / expected));
}

void LongOperation::setExpectedBytes(int64_t bytes) {
    if (m_state) m_state->expected = bytes;
}

}  // namespace splicora::window
