// OpenDialog1: picks any number of existing files in the program's own open dialog. The
// current directory stays as it was: the renames work in the folder of each chosen file.
#pragma once

#include "handles/file_descriptor.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

class TOpenDialog {
public:
    // Stands in for the interactive dialog when set: returns the chosen paths, or nothing for a
    // cancel.
    using Interaction = std::function<std::optional<QStringList>()>;

    explicit TOpenDialog(QWidget* owner) : owner_(owner) {}

    // Empties Files, shows the dialog modally over its owner; true only for a confirmed choice
    // of one file or more.
    bool Execute();

    // The chosen files' bytes as the file system holds them, in the order of Files; a name
    // that is not UTF-8 keeps its own bytes here, while Files shows it with replacement
    // characters.
    const std::vector<std::string>& EncodedFiles() const { return encoded_; }
    // The folder of each chosen file, held open (O_PATH) from the confirmation on, in the
    // order of Files: the run renames there, whatever the paths name by the time it starts.
    const std::vector<std::shared_ptr<const TFileDescriptor>>& HeldFolders() const {
        return folders_;
    }
    // Hands the held folders over to the run that renames there: once it has ended nothing of
    // the program holds the card, which can then be unmounted.
    std::vector<std::shared_ptr<const TFileDescriptor>> TakeHeldFolders() {
        return std::exchange(folders_, {});
    }

    // Full paths of the chosen files, in the dialog's order: typed names in the typed order,
    // a selection in the list in the list's order.
    QStringList Files;
    Interaction Interact;

private:
    QWidget* owner_;
    std::vector<std::string> encoded_;
    std::vector<std::shared_ptr<const TFileDescriptor>> folders_;
};
