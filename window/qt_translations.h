// Qt's own Russian texts (the file dialog, the buttons of the error box, edit menus), taken
// from the translations installed with Qt.
#pragma once

#include <QTranslator>

class QtTranslations {
public:
    // Installs them into the running application; false when Qt's Russian file is missing.
    bool Install();

private:
    QTranslator translator_;
};
