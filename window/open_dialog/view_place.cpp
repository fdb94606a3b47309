/*
 * Remembers by entry name what row numbers would lose over a reload, and finds it again in a
 * single pass over the new rows. Rows of the view are used as rows of the model unmapped, so the
 * view must show this very model, with no proxy between them.
 */
#include "window/open_dialog/view_place.h"

#include "window/open_dialog/folder_model.h"

#include <QScrollBar>
#include <QTreeView>

TViewPlace TakeViewPlace(const QTreeView& view, const TFolderModel& model) {
    TViewPlace place;
    for (const QItemSelectionRange& range : view.selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            place.selected.insert(model.EntryAt(row).name);
    }
    const QModelIndex current = view.currentIndex();
    if (current.isValid()) {
        place.current = model.EntryAt(current.row()).name;
        place.hasCurrent = true;
    }
    const QModelIndex top = view.indexAt(QPoint(0, 0));
    if (top.isValid()) {
        place.top = model.EntryAt(top.row()).name;
        place.hasTop = true;
    }
    place.scroll = view.verticalScrollBar()->value();
    return place;
}

void RestoreViewPlace(QTreeView& view, const TFolderModel& model, const TViewPlace& place) {
    QItemSelection selection;
    const int lastColumn = model.columnCount() - 1;
    int runStart = -1;
    QModelIndex current, top;
    // The loop takes one step past the last row, which counts as unselected and so closes a run
    // that reaches the end: with 5 rows and the last two selected, the run starts at 3 and is
    // closed at 5 as rows 3 to 4.
    for (int row = 0; row <= model.rowCount(); ++row) {
        const bool selected =
            row < model.rowCount() && place.selected.count(model.EntryAt(row).name) > 0;
        if (selected && runStart < 0)
            runStart = row;
        if (!selected && runStart >= 0) {
            selection.select(model.index(runStart, 0), model.index(row - 1, lastColumn));
            runStart = -1;
        }
        if (row == model.rowCount())
            break;
        const std::string& name = model.EntryAt(row).name;
        if (place.hasCurrent && !current.isValid() && name == place.current)
            current = model.index(row, 0);
        if (place.hasTop && !top.isValid() && name == place.top)
            top = model.index(row, 0);
    }
    // NoUpdate moves the current index without changing the selection, which is then replaced
    // whole; an empty one clears it.
    if (current.isValid())
        view.selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    view.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Scrolling comes last, because making an entry current can itself scroll the view to it.
    if (top.isValid()) {
        view.scrollTo(top, QAbstractItemView::PositionAtTop);
    } else {
        view.verticalScrollBar()->setValue(place.scroll);
    }
}
