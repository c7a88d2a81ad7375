// The desktop program splicora: the one window with the real preview player.
#include <QApplication>

#include "form1.h"
#include "mpg123_player.h"
#include "translations.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("splicora"));
    // No display name: Qt would add it to every window title, the window's
    // and the dialogs'.
    QApplication::setDesktopFileName(QStringLiteral("splicora"));
    splicora::window::installJapaneseTranslations(app);

    splicora::player::Mpg123Player player;
    splicora::window::Form1 form(&player);
    form.show();
    return app.exec();
}
