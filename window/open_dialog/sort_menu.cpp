/*
 * Builds the sort menu once and pops it up from an event filter set on the list, its header and
 * the viewports of both. A chosen action only sets the header's sort indicator. The header is also
 * where the state is read from: before the menu pops up, the check marks and the columns that can
 * be chosen are taken from it, so a sort made by a click on the header shows in the menu too.
 */
#include "window/open_dialog/sort_menu.h"

#include "window/open_dialog/folder_model.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>

TSortMenu::TSortMenu(QTreeView* view) : QObject(view), view_(view) {
    menu_ = new QMenu(view);
    menu_->setObjectName(QStringLiteral("sortMenu"));
    QMenu* sortBy = menu_->addMenu(QStringLiteral("&Сортировать по"));
    sortBy->setObjectName(QStringLiteral("sortByMenu"));
    columns_ = new QActionGroup(this);
    const struct {
        int column;
        const char* text;
    } columns[] = {{TFolderModel::NameColumn, "&Имени"},
                   {TFolderModel::SizeColumn, "&Размеру"},
                   {TFolderModel::DateColumn, "Дате из&менения"},
                   {TFolderModel::ShotColumn, "Дате &съёмки"}};
    // The column number travels in the action's data, where both the slot below and Check read it.
    for (const auto& [column, text] : columns) {
        QAction* action = sortBy->addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        action->setData(column);
        columns_->addAction(action);
    }
    sortBy->addSeparator();
    directions_ = new QActionGroup(this);
    for (const auto& [order, text] : {std::pair{Qt::AscendingOrder, "По &возрастанию"},
                                      std::pair{Qt::DescendingOrder, "По &убыванию"}}) {
        QAction* action = sortBy->addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        action->setData(static_cast<int>(order));
        directions_->addAction(action);
    }
    // A column keeps the direction checked, a direction the column.
    QHeaderView* header = view_->header();
    // The group emits triggered for a user's choice, not for setChecked, so Check can set the
    // marks without sorting again. The header is captured here, so a header of the view's own
    // making must be set before this menu is built.
    connect(columns_, &QActionGroup::triggered, this, [header](QAction* action) {
        header->setSortIndicator(action->data().toInt(), header->sortIndicatorOrder());
    });
    connect(directions_, &QActionGroup::triggered, this, [header](QAction* action) {
        header->setSortIndicator(header->sortIndicatorSection(),
                                 static_cast<Qt::SortOrder>(action->data().toInt()));
    });
    // Key presses reach the view or the header itself, while a right click reaches the viewport
    // under the pointer, so both of each pair are watched.
    for (QWidget* watched : {static_cast<QWidget*>(view_), view_->viewport(),
                             static_cast<QWidget*>(header), header->viewport()})
        watched->installEventFilter(this);
}

bool TSortMenu::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (!menuKey && !shiftF10)
            return false;
        // With no current row the rectangle is empty, and with a row scrolled out of sight it
        // misses the viewport; either way the menu opens at the viewport's top left corner.
        const QRect current = view_->visualRect(view_->currentIndex());
        const QRect room = view_->viewport()->rect();
        Open(view_->viewport(), room.intersects(current) ? current.center() : room.topLeft());
        return true;
    }
    if (event->type() != QEvent::ContextMenu)
        return false;
    auto* request = static_cast<QContextMenuEvent*>(event);
    // The window system may follow the Menu key with a request of its own: one menu at a time.
    if (QApplication::activePopupWidget()) {
        request->accept();
        return true;
    }
    // A request made from the keyboard is placed by the current row, not by its own position; a
    // null point is the viewport's corner.
    if (request->reason() == QContextMenuEvent::Keyboard) {
        const QRect current = view_->visualRect(view_->currentIndex());
        Open(view_->viewport(), current.isValid() ? current.center() : QPoint());
    } else {
        Open(widget, request->pos());
    }
    request->accept();
    return true;
}

void TSortMenu::Open(QWidget* over, const QPoint& at) {
    if (menu_->isVisible())
        return;
    Check();
    menu_->popup(over->mapToGlobal(at));
}

// Must run before the menu is shown, since nothing updates the marks when the header's indicator
// moves.
void TSortMenu::Check() {
    const QHeaderView* header = view_->header();
    for (QAction* action : columns_->actions()) {
        const int column = action->data().toInt();
        action->setChecked(column == header->sortIndicatorSection());
        // A column hidden (no photo in the folder) cannot be sorted by, as it cannot be clicked.
        action->setEnabled(!header->isSectionHidden(column));
    }
    for (QAction* action : directions_->actions())
        action->setChecked(action->data().toInt() == header->sortIndicatorOrder());
}
