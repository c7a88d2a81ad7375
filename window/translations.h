// Qt's own texts (the dialogs' buttons and labels, the message box's
// buttons) in Japanese, whatever language the desktop runs in.
#pragma once

class QCoreApplication;

namespace splicora::window {

// Installs Qt's Japanese translations (qtbase_ja) on the application. False
// when they are not installed; Qt's texts then stay English.
bool installJapaneseTranslations(QCoreApplication& app);

}  // namespace splicora::window
