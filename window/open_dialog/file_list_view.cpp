/*
 * Turns keys, typing and hovering over a folder's rows into selections, signals and tooltips.
 * Selecting all and searching by letters ask the model for its first file row and its shown names,
 * so they do nothing unless it is a TFolderModel. Return and Backspace leave as signals: what
 * confirming or going up means is decided by whoever connects to them.
 */
#include "window/open_dialog/file_list_view.h"

#include "window/fit/tooltip_text.h"
#include "window/open_dialog/folder_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

TFileListView::TFileListView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // One height for all rows spares the view measuring each of them, which counts in a folder of
    // thousands.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setTextElideMode(Qt::ElideMiddle);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSortIndicatorShown(true);
    setSortingEnabled(true);
}

void TFileListView::selectAll() {
    auto* folder = qobject_cast<TFolderModel*>(model());
    if (!folder || !selectionModel())
        return;
    const int last = folder->rowCount() - 1;
    // With folders in rows 0 to 2 and files in 3 to 7, rows 3 to 7 are selected. With no files
    // FirstFileRow() equals the row count, one past `last`; an empty folder gives 0 > -1.
    if (folder->FirstFileRow() > last) {
        clearSelection();
        return;
    }
    const QItemSelection files(folder->index(folder->FirstFileRow(), 0),
                               folder->index(last, folder->columnCount() - 1));
    selectionModel()->select(files, QItemSelectionModel::ClearAndSelect);
}

void TFileListView::keyboardSearch(const QString& text) {
    auto* folder = qobject_cast<TFolderModel*>(model());
    if (!folder || text.isEmpty())
        return;
    if (!sinceTyped_.isValid() || sinceTyped_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    typed_ += text;
    sinceTyped_.start();
    // The search starts from the top each time, so "a" and then "ab" moves from the first entry in
    // a to the first in ab. Without a match the current row stays, and the letters are still kept.
    for (int row = 0; row < folder->rowCount(); ++row) {
        if (folder->EntryAt(row).ShownName().startsWith(typed_, Qt::CaseInsensitive)) {
            const QModelIndex found = folder->index(row, 0);
            setCurrentIndex(found);
            scrollTo(found);
            return;
        }
    }
}

void TFileListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        emit ParentRequested();
        event->accept();
        return;
    }
    // The keypad's Enter comes with KeypadModifier, so that one is masked out; with Ctrl, Shift or
    // Alt held the key goes on to QTreeView.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        emit ConfirmRequested();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool TFileListView::IsElided(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > visualRect(index).width();
}

bool TFileListView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    // The whole text of a cut cell, and no tooltip over a cell shown whole.
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && IsElided(index)) {
        QToolTip::showText(help->globalPos(), WrappedToolTip(index.data().toString(), *this),
                           viewport(), visualRect(index));
    } else {
        QToolTip::hideText();
    }
    return true;
}
