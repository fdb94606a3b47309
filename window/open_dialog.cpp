/*
 * Takes paths from Interact if it is set, else from a modal QFileDialog, and keeps them in Files,
 * from which EncodedFiles makes the file system's bytes.
 */
#include "open_dialog.h"

#include <QFile>
#include <QFileDialog>

bool TOpenDialog::Execute() {
    Files.clear();
    std::optional<QStringList> chosen = Interact ? Interact() : RunFileDialog();
    // An empty choice counts as a cancel; Files, cleared above, stays empty.
    if (!chosen || chosen->isEmpty())
        return false;
    Files = *chosen;
    return true;
}

std::vector<std::string> TOpenDialog::EncodedFiles() const {
    std::vector<std::string> encoded;
    encoded.reserve(Files.size());
    for (const QString& path : Files)
        encoded.push_back(QFile::encodeName(path).toStdString());
    return encoded;
}

std::optional<QStringList> TOpenDialog::RunFileDialog() const {
    QFileDialog dialog(owner_);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}
