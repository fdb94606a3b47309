#include "window/texts/system_error_text.h"

#include <cerrno>
#include <cstring>

QString SystemErrorText(int systemError) {
    switch (systemError) {
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав доступа");
    case EROFS:
        return QStringLiteral("носитель доступен только для чтения");
    case ENOSPC:
        return QStringLiteral("на носителе нет места");
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода: носитель повреждён или извлечён");
    case ENOTCONN:
    case ECONNABORTED:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("носитель больше не доступен");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case EXDEV:
        return QStringLiteral("файл на другом носителе");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят");
    case EMLINK:
        return QStringLiteral("слишком много ссылок на файл");
    case ENOTDIR:
        return QStringLiteral("часть пути не является папкой");
    case EISDIR:
        return QStringLiteral("это папка");
    case EINVAL:
        return QStringLiteral("недопустимое имя или действие");
    case ENOENT:
        return QStringLiteral("файл или папка не найдены");
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("имя уже занято");
    case EILSEQ:
        return QStringLiteral("недопустимые символы в имени");
    case ENOMEM:
        return QStringLiteral("не хватает памяти");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ESTALE:
        return QStringLiteral("папка на носителе больше не существует");
    case ETIMEDOUT:
        return QStringLiteral("носитель не отвечает");
    case EOPNOTSUPP:
        return QStringLiteral("файловая система не поддерживает это действие");
    default:
        return QStringLiteral("ошибка %1: %2")
            .arg(systemError)
            .arg(QString::fromLocal8Bit(std::strerror(systemError)));
    }
}
