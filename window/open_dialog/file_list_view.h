// The open dialog's list of a folder's entries: uniform rows, several selected at once; select
// all takes every file (not the folders) as one range, Return asks to confirm and Backspace
// for the parent folder; letters typed go to the first entry whose name begins with them.
#pragma once

#include <QElapsedTimer>
#include <QTreeView>

class TFileListView : public QTreeView {
    Q_OBJECT

public:
    explicit TFileListView(QWidget* parent = nullptr);

    void selectAll() override;
    void keyboardSearch(const QString& text) override;

signals:
    void ConfirmRequested();
    void ParentRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString typed_; // the letters typed so far, while they come quickly one after another
    QElapsedTimer sinceTyped_;
};
