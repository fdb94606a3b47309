/*
 * Finds a file's icon by its MIME type and keeps it under the type's name, so a thousand .jpg
 * files search the icon theme once.
 */
#include "window/open_dialog/file_icons.h"

#include "window/texts/visible_name.h"

#include <QApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QStyle>

QIcon FileTypeIcon(const std::string& name) {
    static const QMimeDatabase types;
    static QHash<QString, QIcon> byType;
    // By the name's globs only: no stat, no read of the contents.
    const QMimeType type = types.mimeTypeForFile(ShownName(name), QMimeDatabase::MatchExtension);
    const auto known = byType.constFind(type.name());
    if (known != byType.constEnd())
        return *known;
    const QIcon generic = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon icon =
        QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic));
    // A fallback icon is kept too, so a type the theme lacks is not searched for again.
    byType.insert(type.name(), icon);
    return icon;
}
