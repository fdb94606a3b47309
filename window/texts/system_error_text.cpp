/*
 * Turns an errno value into a short Russian phrase through one switch, with codes that mean the
 * same to the user sharing a phrase. The phrases start in lower case and carry no full stop,
 * because callers such as JournalNotWrittenText put them after a colon. Zero is not treated apart
 * and would come out as a numbered error, so callers test for it first.
 */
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
    case ENOMEDIUM:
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
    // A rename onto a folder that is not empty may report either of these two codes, so they share
    // a phrase.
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
    // On Linux ENOTSUP has the same value as EOPNOTSUPP, and EWOULDBLOCK the same as EAGAIN; a
    // label for either twin would be a duplicate case and not compile.
    case EOPNOTSUPP:
    case ENOSYS:
        return QStringLiteral("файловая система не поддерживает это действие");
    case EMEDIUMTYPE:
        return QStringLiteral("неподходящий тип носителя");
    case EUCLEAN:
        return QStringLiteral("файловая система повреждена, нужна проверка");
    case EFBIG:
        return QStringLiteral("файл слишком велик");
    case EOVERFLOW:
        return QStringLiteral("файл слишком велик для этой системы");
    case EAGAIN:
        return QStringLiteral("носитель временно недоступен, попробуйте ещё раз");
    case EINTR:
    case ECANCELED:
        return QStringLiteral("действие прервано");
    case EREMOTEIO:
    case EPROTO:
        return QStringLiteral("ошибка обмена с сетевым носителем");
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNRESET:
    case ECONNREFUSED:
    case ENOLINK:
    case ESHUTDOWN:
        return QStringLiteral("сетевой носитель больше не доступен");
    case ENOKEY:
    case EKEYEXPIRED:
    case EKEYREVOKED:
        return QStringLiteral("зашифрованная папка заперта: нет ключа");
    // A bad descriptor or pointer comes from the program itself, so the phrase does not send the
    // user to look at the medium.
    case EBADF:
    case EFAULT:
        return QStringLiteral("внутренняя ошибка программы");
    default:
        // The number goes in first and the library's text last, so a percent sign in that text is
        // never taken for a placeholder. strerror may reuse its buffer on the next call;
        // fromLocal8Bit copies the text at once, decoding it by the locale.
        return QStringLiteral("ошибка %1: %2")
            .arg(systemError)
            .arg(QString::fromLocal8Bit(std::strerror(systemError)));
    }
}
