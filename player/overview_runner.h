// Makes the loudness overview of one file at a time on a worker thread (the
// overview module adds a second one for the file's second half) and hands
// its peaks to the GUI thread through queued calls, so that a view fills as
// the file is decoded. Starting another file or cancelling stops the running
// one at once: nothing from it arrives afterwards.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace splicora::player {

class OverviewRunner : public QObject {
    Q_OBJECT
  public:
    explicit OverviewRunner(QObject* parent = nullptr);
    ~OverviewRunner() override;

    // Stops what runs and starts on path.
    void start(const QString& path);
    // Stops the workers and waits for them: at most the decoding of a frame
    // or one read.
    void cancel();
    // True from start() until finished() or cancel().
    bool isRunning() const;

  signals:
    // How many frames the file holds, first estimated, then counted.
    void frameCountKnown(qint64 frames);
    // One byte per frame from firstFrame on (see overview::peakByte).
    void peaksReady(qint64 firstFrame, const QByteArray& peaks);
    // The whole file is done; decoded is false when nothing could be decoded.
    void finished(bool decoded);

  private:
    struct Run;

    std::unique_ptr<Run> m_run;
    quint64 m_generation = 0;  // calls queued by an earlier run are dropped
};

}  // namespace splicora::player
