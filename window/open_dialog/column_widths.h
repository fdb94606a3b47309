// The widths of the open dialog's list by what it shows, in the list's font: «Размер»,
// «Изменён» and «Снято» as wide as their widest text and their header, «Имя» the rest. The
// texts of the rows in view widen a column as they come (a longer date format never elides);
// no column narrows from folder to folder. The places beside the list give up their width
// first, so that the names keep theirs.
#pragma once

class QBoxLayout;
class QTreeView;
class QWidget;

// The longest name a camera folder usually holds: the list is made wide enough for it.
inline constexpr char kLongCameraName[] = "IMG_20240512_143015_HDR.JPG";

// Fits the columns now, and again as rows and their texts come.
void FitColumnsToContents(QTreeView* list);

// The width the list asks for: its columns with kLongCameraName whole, the frame and the
// scroll bar.
int WantedListWidth(const QTreeView& list);

// Keeps `beside`, a widget that shares the `row` of the window's layout with `list`, at most
// as wide as the row leaves once the list has its wanted width, and never narrower than
// `least` nor wider than it was.
void GiveListItsWidth(QBoxLayout* row, QWidget* beside, QTreeView* list, int least);

// The width the list and the widget beside it ask for together, the space between them left
// out: the list's wanted width and the other's widest.
int WantedRowWidth(const QTreeView& list);
