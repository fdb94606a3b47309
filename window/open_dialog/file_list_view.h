// The open dialog's list of a folder's entries: uniform rows, several selected at once; select
// all takes every file (not the folders) as one range, and Return asks to confirm.
#pragma once

#include <QTreeView>

class TFileListView : public QTreeView {
    Q_OBJECT

public:
    explicit TFileListView(QWidget* parent = nullptr);

    void selectAll() override;

signals:
    void ConfirmRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
