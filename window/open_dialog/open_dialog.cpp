#include "window/open_dialog/open_dialog.h"

#include "window/open_dialog/open_dialog_window.h"

#include <QFile>

bool TOpenDialog::Execute() {
    Files.clear();
    encoded_.clear();
    if (Interact) {
        std::optional<QStringList> chosen = Interact();
        if (!chosen || chosen->isEmpty())
            return false;
        Files = *chosen;
        for (const QString& path : Files)
            encoded_.push_back(QFile::encodeName(path).toStdString());
        return true;
    }
    TOpenDialogWindow dialog(owner_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    encoded_ = dialog.TakeChosenPaths();
    if (encoded_.empty())
        return false;
    Files.reserve(static_cast<qsizetype>(encoded_.size()));
    for (const std::string& path : encoded_)
        Files << QFile::decodeName(QByteArray::fromStdString(path));
    return true;
}
