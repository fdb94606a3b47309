// The widths of the open dialog's list by what it shows, in the list's font: «Размер»,
// «Изменён» and «Снято» as wide as their widest text and their header («Снято» as its header
// alone until a date comes), «Имя» the rest. The texts of the rows in view widen a column as
// they come (a longer date format never elides); no column narrows from folder to folder. The
// places beside the list give up their width first, so that the names keep theirs, and take
// what the names leave up to their own widest.
#pragma once

#include <functional>

class QTreeView;
class QWidget;

// The longest name a camera folder usually holds: the list is made wide enough for it.
inline constexpr char kLongCameraName[] = "IMG_20240512_143015_HDR.JPG";

// Fits the columns now, and again as rows and their texts come.
void FitColumnsToContents(QTreeView* list);

// The width the list asks for: its columns with kLongCameraName whole, the frame and the
// scroll bar.
int WantedListWidth(const QTreeView& list);

// Keeps `beside`, a widget that shares a row of the window's layout with `list`, as wide as
// the row leaves once the list shows its columns and the names of the rows in view whole, but
// no wider than `besideWanted` (what it shows) or than it was made, and never narrower than
// `least`. Divides the row again as the list is resized, the folder or a column changes.
void GiveListItsWidth(QWidget* beside, QTreeView* list, int least,
                      std::function<int()> besideWanted);

// Divides the row again, as the widget beside the list shows other things.
void DivideListRowAgain(const QTreeView& list);

// The width the list and the widget beside it ask for together, the space between them left
// out: the list's wanted width and the other's widest.
int WantedRowWidth(const QTreeView& list);
