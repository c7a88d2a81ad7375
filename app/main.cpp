// The desktop program splicora: the one window with the real preview player.
#include <QApplication>

#include "form1.h"
#include "mpg123_player.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("splicora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Splicora"));
    QApplication::setDesktopFileName(QStringLiteral("splicora"));

    splicora::player::Mpg123Player player;
    splicora::window::Form1 form(&player);
    form.show();
    return app.exec();
}
