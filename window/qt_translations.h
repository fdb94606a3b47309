// Qt's own Russian texts (the file dialog, the buttons of the error box, edit menus), taken
// from the translations installed with Qt.
#pragma once

// Installs them into the running application; false when Qt's Russian file is missing.
bool InstallQtTranslations();
