// Makes the README's picture of the window: analyses the given file with the
// real player, chooses frames 10 to 250 and saves the window as a PNG.
// Run under a display (Xvfb): splicora_screenshot AUDIO_FILE OUT.png
#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "form1.h"
#include "mpg123_player.h"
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
    if (auto* start = form.findChild<splicora::window::SpinControl*>(QStringLiteral("UpDown3")))
        start->setValue(10);
    if (auto* end = form.findChild<splicora::window::SpinControl*>(QStringLiteral("UpDown4")))
        end->setValue(250);
    bool saved = false;
    QTimer::singleShot(500, &form, [&] {
        saved = form.grab().save(QString::fromLocal8Bit(argv[2]));
        form.close();
    });
    app.exec();
    return saved ? 0 : 1;
}
