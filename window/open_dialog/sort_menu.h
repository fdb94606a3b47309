// The list's context menu, on the list and on its header alike: «Сортировать по» with the
// columns and the direction. It sorts through the header's sort indicator, as a click on the
// header does, so the sort is kept the same way. It opens on a right click, the Menu key and
// Shift+F10; from the keyboard at the current row.
#pragma once

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QPoint;
class QTreeView;

class TSortMenu : public QObject {
    Q_OBJECT

public:
    explicit TSortMenu(QTreeView* view);

    // The menu shown, or null: the same menu each time.
    QMenu* Menu() const { return menu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Open(QWidget* over, const QPoint& at);
    void Check();

    QTreeView* view_;
    QMenu* menu_;
    QActionGroup* columns_;
    QActionGroup* directions_;
};
