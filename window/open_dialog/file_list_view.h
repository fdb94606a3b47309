// The open dialog's list of a folder's entries: uniform rows, several selected at once; select
// all takes every file (not the folders) as one range, Return asks to confirm and Backspace
// for the parent folder; letters typed go to the first entry whose name begins with them. A
// name too long for its column is cut in the middle, its whole text in the tooltip.
#pragma once

#include <QElapsedTimer>
#include <QTreeView>

class TFileListView : public QTreeView {
    Q_OBJECT

public:
    explicit TFileListView(QWidget* parent = nullptr);

    void selectAll() override;
    void keyboardSearch(const QString& text) override;
    // Whether the cell is too narrow for its text and icon, so that its text is drawn cut.
    bool IsElided(const QModelIndex& index) const;

signals:
    void ConfirmRequested();
    void ParentRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QString typed_; // the letters typed so far, while they come quickly one after another
    QElapsedTimer sinceTyped_;
};
