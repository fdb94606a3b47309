// Where the list stands, by the names of its entries: the selected ones, the current one and the
// one at the top of the view, so that a folder read again shows the files that stayed as they
// were, wherever the files that came or went have moved them.
#pragma once

#include <string>
#include <unordered_set>

class TFolderModel;
class QTreeView;

struct TViewPlace {
    std::unordered_set<std::string> selected;
    std::string current;
    bool hasCurrent = false;
    std::string top;
    bool hasTop = false;
    int scroll = 0; // where the view stood, should the top entry have gone
};

TViewPlace TakeViewPlace(const QTreeView& view, const TFolderModel& model);
void RestoreViewPlace(QTreeView& view, const TFolderModel& model, const TViewPlace& place);
