// Makes the README's picture of the window: analyses the given file with the
// real player, deletes frames 120 to 160 into the edit list, chooses frames
// 40 to 250, zooms the strip in four times and saves the window as a PNG.
// Run under a display (Xvfb): splicora_screenshot AUDIO_FILE OUT.png
#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "form1.h"
#include "mpg123_player.h"
#include "player_view.h"
#include "spin_control.h"
#include "translations.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: splicora_screenshot AUDIO_FILE OUT.png\n");
        return 2;
    }
    splicora::window::installJapaneseTranslations(app);
    QTemporaryDir settings;
    splicora::player::Mpg123Player player;
    splicora::window::Form1Options options;
    options.settingsPath = settings.filePath(QStringLiteral("splcra.ini"));
    splicora::window::Form1 form(&player, options);
    form.show();
    form.kaiseki(QString::fromLocal8Bit(argv[1]));
    const auto choose = [&](int first, int last) {
        if (auto* start = form.findChild<splicora::window::SpinControl*>(QStringLiteral("UpDown3")))
            start->setValue(first);
        if (auto* end = form.findChild<splicora::window::SpinControl*>(QStringLiteral("UpDown4")))
            end->setValue(last);
    };
    choose(120, 160);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&form, &del);
    choose(40, 250);
    // The strip zooms once the overview has given its peaks.
    QTimer::singleShot(1500, &form, [&] {
        if (auto* bar = form.findChild<splicora::player::SeekBar*>()) bar->zoomAtPlayhead(4);
    });
    bool saved = false;
    QTimer::singleShot(2000, &form, [&] {
        saved = form.grab().save(QString::fromLocal8Bit(argv[2]));
        form.close();
    });
    app.exec();
    return saved ? 0 : 1;
}
