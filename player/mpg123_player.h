// The real preview player: libmpg123 decodes, Qt Multimedia's QAudioSink
// plays. Everything runs on the thread that owns the player (the window's)
// but the scan of open(): a new decoder opens the file on a thread of its own
// while open() waits in a local event loop that keeps the window painting and
// holds back the user's input, so the exact length is still known when open()
// returns. A 10 ms pump decodes a few frames at a time, so the owning thread
// is never held for long.
//
// The timeline is the decoder's: one block of samples per frame header. The
// position while playing is the sample that the output has processed, not
// what was decoded ahead. Playback stops by itself at the selection end or at
// the end of the media, then raises new state 0.
//
// Without an audio device (no sound server) the player goes on silently: a
// clock running in real time stands in for the output, so every command and
// event behaves the same; hasAudioOutput() then says false.
#pragma once

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>
#include <string>

#include "media_player.h"
#include "preview_plan.h"

class QAudioSink;
class QIODevice;

namespace splicora::player {

class MpegDecoder;

class Mpg123Player : public MediaPlayer {
    Q_OBJECT
  public:
    explicit Mpg123Player(QObject* parent = nullptr);
    ~Mpg123Player() override;

    // Events other than the user's run while the file is scanned; an open()
    // called from one of them is refused (false).
    bool open(const QString& path) override;
    double length() override;
    void setPosition(double seconds) override;
    double position() override;
    void setSelectionStart(double seconds) override;
    void setSelectionEnd(double seconds) override;
    // Begins at the position when it lies inside the selection (at or after
    // its start, before its end), otherwise at the selection start. While
    // playing, a position inside the new selection plays on, one outside it
    // jumps to the selection start.
    void play() override;
    // Ends playback and puts the position back at the selection start (as
    // does a stop at the selection end or at the end of the media), so that
    // the next play() begins there.
    void stop() override;
    // Holds playback where it is; play() goes on from there.
    void pause() override;
    void setVolume(double volume) override;
    // Takes effect at once, also while playing.
    void setPreviewPlan(const PreviewPlan& plan) override;

    // Whether sound reaches a device (false: the silent clock stands in).
    bool hasAudioOutput() const { return m_hasOutput; }
    double volume() const { return m_volume; }
    int state() const { return m_state; }

    // The open media, in samples per channel; 0 without audio.
    int sampleRate() const;
    int channelCount() const;
    qint64 totalSamples() const;

    // What reached the audio output, for tests and the benchmark: each block
    // of decoded samples as it is written to the sink (interleaved 16-bit,
    // firstSample on the media's timeline), and the media samples
    // [deliveredBegin, deliveredEnd) written since the output last started.
    using OutputTap = std::function<void(qint64 firstSample, const qint16* data, qint64 samples)>;
    void setOutputTap(OutputTap tap) { m_tap = std::move(tap); }
    qint64 deliveredBegin() const { return m_deliveredBegin; }
    qint64 deliveredEnd() const { return m_deliveredEnd; }
    // Microseconds of audio the current output has processed (0 when silent).
    qint64 processedUSecs() const;

    // The read-ahead kept in the sink, in milliseconds.
    static constexpr int kBufferMs = 150;
    static constexpr int kPumpMs = 10;

  private:
    bool openAway(const std::string& path);
    void pump();
    void fill();
    void startOutput(qint64 sample);
    void dropSink();
    void stopOutput();
    void goSilent(qint64 fromSample);
    void finish();
    void rewindToSelectionStart();
    void setOutputAvailable(bool available);
    void applyLevels(qint16* samples, qint64 count, qint64 firstSample) const;
    void emitTick(bool force);
    qint64 toSample(double seconds) const;
    qint64 selectionStartSample() const;
    qint64 selectionEndSample() const;
    qint64 currentSample() const;

    std::unique_ptr<MpegDecoder> m_decoder;
    QAudioFormat m_format;
    QAudioSink* m_sink = nullptr;  // not a child: deleted later, never inside a call
    QIODevice* m_io = nullptr;
    QTimer m_pump;
    QElapsedTimer m_clock;  // the silent clock
    QElapsedTimer m_tickClock;
    QElapsedTimer m_stuckClock;  // since the output's clock last moved
    qint64 m_lastProcessed = -1;
    bool m_opening = false;
    bool m_hasOutput = false;
    bool m_silent = false;
    int m_state = kStopped;
    double m_volume = 1.0;
    PreviewPlan m_previewPlan;
    SamplePlan m_plan;  // m_previewPlan in the media's samples

    double m_selStart = -1.0;
    double m_selEnd = 0.0;
    // Not playing: where playback stands; m_posExact keeps the very value put
    // so that a get returns it unchanged.
    qint64 m_posSample = 0;
    double m_posExact = 0.0;
    bool m_posExactValid = true;

    // Playing: the output started at m_playStart and stops at m_playEnd;
    // m_decodePos is the next sample to decode.
    qint64 m_playStart = 0;
    qint64 m_playEnd = 0;
    qint64 m_decodePos = 0;
    qint64 m_padBytes = 0;  // silence written after the last sample
    QByteArray m_carry;     // decoded bytes the sink did not take yet
    QVector<qint16> m_buf;
    qint64 m_deliveredBegin = 0;
    qint64 m_deliveredEnd = 0;
    OutputTap m_tap;
};

}  // namespace splicora::player
