/*
 * Takes a choice from the hook or the modal dialog and keeps it as matching lists of shown text,
 * path bytes and held folders.
 */
#include "window/open_dialog/open_dialog.h"

#include "window/open_dialog/open_dialog_window.h"
#include "window/texts/visible_name.h"

#include "engine/chosen_paths.h"

#include <QFile>

bool TOpenDialog::Execute() {
    Files.clear();
    encoded_.clear();
    // Lets go of an earlier choice's folders even if this call ends in a cancel.
    folders_.clear();
    if (Interact) {
        std::optional<QStringList> chosen = Interact();
        if (!chosen || chosen->isEmpty())
            return false;
        Files = *chosen;
        for (const QString& path : Files)
            encoded_.push_back(QFile::encodeName(path).toStdString());
        folders_ = HoldFolders(encoded_);
        return true;
    }
    TOpenDialogWindow dialog(owner_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    encoded_ = dialog.TakeChosenPaths();
    if (encoded_.empty())
        return false;
    Files.reserve(static_cast<qsizetype>(encoded_.size()));
    // Text is made from the bytes, since replacement characters could not be turned back into
    // them.
    for (const std::string& path : encoded_)
        Files << ShownName(path);
    folders_ = HoldFolders(encoded_);
    return true;
}
