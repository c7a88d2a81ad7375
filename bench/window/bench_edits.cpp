// Benchmark of the window's edit list on a one-hour 128 kb/s file, against
// the command line: the write of one deletion (Ctrl+S, off the window's
// thread) against `splicora-cli delete FILE START END` of the same frames run
// as a process, both written and synced, the outputs compared byte for byte;
// and the preview start with that deletion in the list (from the click to the
// audio output's first write, and to its clock moving) against the same
// preview without edits and against the command line's delete, the time
// before its output could be played. Best of three each, taken in turns.
//
// usage: bench_edits [FOLDER]   (files are made in FOLDER, default /tmp; a
// source left there by an earlier run is used as it is and kept)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "edit_writer.h"
#include "form1.h"
#include "mpg123_player.h"
#include "overview_runner.h"
#include "player_view.h"
#include "spin_control.h"

extern char** environ;

using splicora::player::Mpg123Player;
using splicora::player::PlayerView;
using splicora::window::Form1;

namespace {

// Minute 30 to 31 of the hour, as the window counts frames (the encoder's
// header frame is frame 1).
constexpr int kFirst = 68908;
constexpr int kLast = 71204;
// The previews play from the deletion's first frame to 200 frames past it:
// the player skips the deletion before its first sound.
constexpr int kPreviewEnd = kLast + 200;
constexpr int kPreviews = 5;

struct Timing {
    double seconds = 0;     // wall
    double cpuSeconds = 0;  // user + system, of every thread or of the child
};

double cpuOf(const rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double selfCpu() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return cpuOf(r);
}

// Runs a program to its end; nothing when it could not run or failed.
std::optional<Timing> runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    // Its output line is not the benchmark's.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return Timing{clock.nsecsElapsed() / 1e9, cpuOf(usage)};
}

template <class T>
T* control(Form1& form, const char* name) {
    return form.findChild<T*>(QString::fromLatin1(name));
}

void trigger(Form1& form, const char* action) { control<QAction>(form, action)->trigger(); }

void setRange(Form1& form, int first, int last) {
    control<splicora::window::SpinControl>(form, "UpDown3")->setValue(first);
    control<splicora::window::SpinControl>(form, "UpDown4")->setValue(last);
}

// Ctrl+S from the edit list, until the operation has ended.
std::optional<Timing> windowWrite(Form1& form, const QString& output) {
    QFile::remove(output);
    const double cpu = selfCpu();
    QElapsedTimer clock;
    clock.start();
    trigger(form, "EditWrite");
    while (form.operating()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const Timing t{clock.nsecsElapsed() / 1e9, selfCpu() - cpu};
    if (!QFile::exists(output)) return {};
    return t;
}

// The preview of the range from the click: the audio output's first write
// and the first time its clock has moved (processed audio).
struct PreviewStart {
    double firstWriteMs = -1;
    double firstSoundMs = -1;
};

PreviewStart previewOnce(Form1& form, Mpg123Player& player) {
    PreviewStart start;
    QElapsedTimer clock;
    player.setOutputTap([&](qint64, const qint16*, qint64) {
        if (start.firstWriteMs < 0) start.firstWriteMs = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    control<QPushButton>(form, "Command8")->click();
    while (player.processedUSecs() == 0 && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    if (player.processedUSecs() > 0) start.firstSoundMs = clock.nsecsElapsed() / 1e6;
    player.setOutputTap({});
    player.stop();
    while (form.playing() != 0) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return start;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const QString source = folder + QStringLiteral("/splicora-bench-edits-hour.mp3");
    const bool made = !QFile::exists(source);
    if (made) {
        std::printf("making a one-hour 128 kb/s source with lame ...\n");
        if (!splicora::bench::makeMusicFile(source.toStdString(), 60)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(source));
            return 1;
        }
    }
    const QString output =
        QString::fromStdString(splicora::window::editedFileName(source.toStdString()));
    const QString cliOutput = folder + QStringLiteral("/splicora-bench-edits-cli.mp3");
    const std::vector<std::string> cli = {SPLICORA_CLI,         "delete",
                                          source.toStdString(), std::to_string(kFirst),
                                          std::to_string(kLast), "-o",
                                          cliOutput.toStdString()};

    Mpg123Player player;
    splicora::window::Form1Options options;
    options.settingsPath = folder + QStringLiteral("/splicora-bench-edits.ini");
    bool ok = true;
    {
        Form1 form(&player, options);
        form.show();
        form.kaiseki(source);
        // The strip's loudness envelope decodes the whole file on threads
        // of its own; the figures are taken once it has ended.
        const auto* runner = control<PlayerView>(form, "MediaPlayer1")->overviewRunner();
        while (runner->isRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        setRange(form, kFirst, kLast);
        trigger(form, "EditDelete");

        // The write, in turns with the command line's.
        Timing window, command;
        for (int i = 0; i < 3; ++i) {
            const std::optional<Timing> w = windowWrite(form, output);
            QFile::remove(cliOutput);
            const std::optional<Timing> c = runProcess(cli);
            if (!w || !c) {
                std::fprintf(stderr, "a write failed (window %d, command line %d)\n", bool(w),
                             bool(c));
                ok = false;
                break;
            }
            if (i == 0 || w->seconds < window.seconds) window = *w;
            if (i == 0 || c->seconds < command.seconds) command = *c;
        }
        const bool same = ok && readAll(output) == readAll(cliOutput);
        ok = ok && same;
        std::printf("| write of one deletion, one hour | wall, best of 3 | processor |\n");
        std::printf("|---|---|---|\n");
        std::printf("| window (Ctrl+S) | %.3f s | %.3f s |\n", window.seconds, window.cpuSeconds);
        std::printf("| `splicora-cli delete` | %.3f s | %.3f s |\n", command.seconds,
                    command.cpuSeconds);
        std::printf("| window / command line | %.2f | %.2f |\n", window.seconds / command.seconds,
                    window.cpuSeconds / command.cpuSeconds);
        std::printf("outputs byte-identical: %s\n\n", same ? "yes" : "NO");
        ok = ok && window.seconds <= command.seconds;

        // The preview start, with the deletion in the list and without it.
        setRange(form, kFirst, kPreviewEnd);
        // In turns, each of the two first every other time; figures of a
        // few milliseconds want more runs than the write: best of kPreviews.
        PreviewStart edited, plain;
        const auto keepBest = [](PreviewStart& best, const PreviewStart& run) {
            if (best.firstSoundMs < 0 || run.firstSoundMs < best.firstSoundMs) best = run;
        };
        for (int i = 0; i < kPreviews; ++i) {
            for (const bool withEdit : {i % 2 == 0, i % 2 != 0}) {
                if (!withEdit) trigger(form, "EditUndo");
                keepBest(withEdit ? edited : plain, previewOnce(form, player));
                if (!withEdit) trigger(form, "EditRedo");
            }
        }
        const double commandMs = command.seconds * 1e3;
        std::printf(
            "| preview start, best of %d | first write | first sound | against `splicora-cli "
            "delete` (%.1f ms) |\n",
            kPreviews, commandMs);
        std::printf("|---|---|---|---|\n");
        std::printf("| with the deletion | %.2f ms | %.2f ms | %.3f |\n", edited.firstWriteMs,
                    edited.firstSoundMs, edited.firstSoundMs / commandMs);
        std::printf("| without edits | %.2f ms | %.2f ms | %.3f |\n", plain.firstWriteMs,
                    plain.firstSoundMs, plain.firstSoundMs / commandMs);
        std::printf("| with / without | %.2f | %.2f | |\n", edited.firstWriteMs / plain.firstWriteMs,
                    edited.firstSoundMs / plain.firstSoundMs);
        if (!player.hasAudioOutput()) std::printf("(no audio device: the silent clock stood in)\n");
        ok = ok && edited.firstSoundMs >= 0 && edited.firstSoundMs <= commandMs;
        form.close();
    }
    for (const QString& f : {output, cliOutput, options.settingsPath}) QFile::remove(f);
    if (made) QFile::remove(source);
    std::printf("exit %d\n", ok ? 0 : 1);
    return ok ? 0 : 1;
}
