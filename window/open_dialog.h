// OpenDialog1: picks any number of existing files in one folder. The current directory stays
// as it was: the renames work in the folder of each chosen file.
#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

class TOpenDialog {
public:
    // Stands in for the interactive dialog when set: returns the chosen paths, or nothing for a
    // cancel.
    using Interaction = std::function<std::optional<QStringList>()>;

    explicit TOpenDialog(QWidget* owner) : owner_(owner) {}

    // Empties Files, shows the dialog modally; true only for a confirmed choice of one file or
    // more.
    bool Execute();

    // The chosen files' bytes as the file system holds them, in the order of Files.
    std::vector<std::string> EncodedFiles() const;

    // Full paths of the chosen files, in the dialog's order.
    QStringList Files;
    Interaction Interact;

private:
    std::optional<QStringList> RunFileDialog() const;

    QWidget* owner_;
};
