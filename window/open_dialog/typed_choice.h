// What the names typed into «Имя файла:» choose: each name by the bytes it is typed as, or, when
// it shows replacement characters, by the bytes of the one listed entry shown so; then, off the
// GUI thread, whether each is a file or a folder. A lone folder is opened; a name that is no
// file is refused with the reason.
#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <vector>

class TFolderModel;

// `typed` as a path: "~" is the home folder, a relative path is taken in `folder`.
std::string TypedPath(const std::string& folder, const QString& typed);

class TTypedChoice : public QObject {
    Q_OBJECT

public:
    explicit TTypedChoice(QObject* parent) : QObject(parent) {}

    // Reads `text` as names in `folder`, whose entries `model` holds once `listed`. False when it
    // names nothing; else one of the signals answers, at once or once the names are checked.
    bool Choose(const QString& text, const std::string& folder, const TFolderModel& model,
                bool listed);
    // True while the names typed are looked up.
    bool IsChecking() const { return checking_; }

signals:
    // Files, one or more, in the order typed, duplicates kept.
    void FilesChosen(const std::vector<std::string>& paths);
    void FolderChosen(const std::string& folder);
    void Refused(const QString& warning);

private:
    enum class TKind { Missing, File, Folder };

    void Answer(const QStringList& names, const std::vector<std::string>& paths,
                const std::vector<TKind>& kinds);

    bool checking_ = false;
};
