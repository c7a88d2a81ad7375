// Form1's two roads to a file: the open dialog and a drop on the path box.
#include <QMimeData>
#include <QUrl>

#include "controls.h"
#include "dialogs.h"
#include "form1.h"
#include "media_player.h"
#include "texts.h"

namespace splicora::window {

// The dialog road.
void Form1::command1Click() {
    if (m_playing != 0) m_player->stop();
    const std::optional<QString> name =
        FileDialog::instance().getOpenFileName(this, texts::kAudioFilter);
    if (!name || name->isEmpty()) return;
    kaiseki(*name);
}

// The drop road: the first file of the list, checked by its last 4 characters.
void Form1::text3Drop(const QMimeData* data) {
    if (!data || !data->hasUrls()) return;  // dragged text and the like
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) return;
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty()) return;
    const QString last4 = path.right(4).toLower();
    if (last4 == QStringLiteral(".mp2") || last4 == QStringLiteral(".mp3") ||
        last4 == QStringLiteral(".mpa")) {
        kaiseki(path);
        return;
    }
    MessageBox::instance().information(this, texts::kProgramTitle, texts::kNotMpegAudio);
}

void Form1::dropPath(const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    text3Drop(&data);
}

}  // namespace splicora::window
