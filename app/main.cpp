// The desktop program splicora: the one window with the real preview player.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "command_line.h"
#include "form1.h"
#include "mpg123_player.h"
#include "translations.h"

int main(int argc, char** argv) {
    // Before the application object, which needs a display.
    switch (splicora::app::startAction(argc, argv)) {
        case splicora::app::StartAction::Help:
            std::fputs(splicora::app::helpText().c_str(), stdout);
            return 0;
        case splicora::app::StartAction::Version:
            std::fputs(splicora::app::versionText().c_str(), stdout);
            return 0;
        case splicora::app::StartAction::Window:
            break;
    }
    QApplication app(argc, argv);
    const splicora::app::FileArgument arg = splicora::app::fileArgument(app.arguments());
    if (!arg.error.isEmpty()) {
        std::fprintf(stderr, "splicora: %s\n%s", qPrintable(arg.error),
                     splicora::app::helpText().c_str());
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("splicora"));
    // No display name: Qt would add it to every window title, the window's
    // and the dialogs'.
    QApplication::setDesktopFileName(QStringLiteral("splicora"));
    splicora::window::installJapaneseTranslations(app);

    splicora::player::Mpg123Player player;
    splicora::window::Form1 form(&player);
    form.show();
    if (arg.file) {
        // Once the window is up, as if the file had been dropped on it.
        const QString path = QFileInfo(*arg.file).absoluteFilePath();
        QTimer::singleShot(0, &form, [&form, path] { form.dropPath(path); });
    }
    return app.exec();
}
