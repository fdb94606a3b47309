#include "window/open_dialog/column_widths.h"

#include "window/open_dialog/folder_model.h"
#include "window/open_dialog/size_text.h"

#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <utility>

namespace {

constexpr int kContentColumns[] = {TFolderModel::SizeColumn, TFolderModel::DateColumn,
                                   TFolderModel::ShotColumn};
// Rows looked at for their texts: more than a screen holds.
constexpr int kRowsSampled = 200;

// The widest digit of the font stands for every digit of a sample text.
QString WithWidestDigits(QString text, const QFontMetrics& metrics) {
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    }
    for (QChar& letter : text) {
        if (letter.isDigit())
            letter = widest;
    }
    return text;
}

// What a column shows at its widest before any row is there.
QStringList Samples(int column) {
    if (column == TFolderModel::DateColumn)
        return {QStringLiteral("00.00.0000 00:00")};
    if (column == TFolderModel::ShotColumn)
        return {QStringLiteral("00.00.0000 00:00:00")}; // a burst's photos differ by seconds
    QStringList texts;
    // Each plural of «байт», and a size just below the next unit in every unit.
    for (const std::int64_t bytes : {1, 2, 5, 1021, 1022, 1023})
        texts << SizeText(bytes);
    for (std::int64_t unit = 1024; unit <= (std::int64_t{1} << 50); unit *= 1024)
        texts << SizeText(unit * 1023 + unit * 9 / 10);
    return texts;
}

// The width of a cell that shows `text`, with an icon or not, as the list's style draws it.
int CellWidth(const QTreeView& list, const QString& text, bool withIcon) {
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.font = list.font();
    option.fontMetrics = list.fontMetrics();
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    const int icon = list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list);
    option.decorationSize = list.iconSize().isValid() ? list.iconSize() : QSize(icon, icon);
    if (withIcon)
        option.features |= QStyleOptionViewItem::HasDecoration;
    return list.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, &list).width();
}

int SampleWidth(const QTreeView& list, int column) {
    int width = list.header()->sectionSizeHint(column);
    for (const QString& text : Samples(column))
        width = std::max(width, CellWidth(list, WithWidestDigits(text, list.fontMetrics()), false));
    return width;
}

// Widens the content columns among [firstColumn, lastColumn] to the texts of the rows in view
// (the first rows before the list is shown) that lie within [firstRow, lastRow].
void WidenToRows(QTreeView& list, int firstRow = 0, int lastRow = INT_MAX, int firstColumn = 0,
                 int lastColumn = INT_MAX) {
    QAbstractItemModel* model = list.model();
    if (!model || model->rowCount() == 0)
        return;
    const QModelIndex top = list.indexAt(QPoint(0, 0));
    const int firstInView = top.isValid() ? top.row() : 0;
    const int first = std::max(firstInView, firstRow);
    const int last = std::min({model->rowCount() - 1, firstInView + kRowsSampled - 1, lastRow});
    QHeaderView* header = list.header();
    for (const int column : kContentColumns) {
        // A hidden column keeps its width for when it shows.
        if (column < firstColumn || column > lastColumn || header->isSectionHidden(column))
            continue;
        int width = header->sectionSize(column);
        for (int row = first; row <= last; ++row) {
            const QString text = model->index(row, column).data().toString();
            width = std::max(width, CellWidth(list, text, false));
            // The first date takes the width of any date, so that no later one elides.
            if (column == TFolderModel::ShotColumn && !text.isEmpty())
                width = std::max(width, SampleWidth(list, column));
        }
        if (width > header->sectionSize(column))
            header->resizeSection(column, width);
    }
}

} // namespace

void FitColumnsToContents(QTreeView* list) {
    QHeaderView* header = list->header();
    header->setSectionResizeMode(TFolderModel::NameColumn, QHeaderView::Stretch);
    for (const int column : kContentColumns)
        header->resizeSection(column, SampleWidth(*list, column));
    // «Снято» stays as narrow as its header until a date comes: its room goes to the names.
    header->resizeSection(TFolderModel::ShotColumn,
                          header->sectionSizeHint(TFolderModel::ShotColumn));
    QAbstractItemModel* model = list->model();
    const auto widen = [list] { WidenToRows(*list); };
    QObject::connect(model, &QAbstractItemModel::modelReset, list, widen);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, list, widen);
    // Dates come in batches of many runs of rows while the list is shown: each run measures
    // its own rows in view only, not every row in view again.
    QObject::connect(model, &QAbstractItemModel::dataChanged, list,
                     [list](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         WidenToRows(*list, topLeft.row(), bottomRight.row(), topLeft.column(),
                                     bottomRight.column());
                     });
}

int WantedListWidth(const QTreeView& list) {
    int width = CellWidth(list, QString::fromUtf8(kLongCameraName), true);
    for (const int column : kContentColumns)
        width += std::max(list.header()->sectionSize(column), SampleWidth(list, column));
    return width + 2 * list.frameWidth() +
           list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
}

namespace {

// The widest name among the first rows in view, with its icon; a camera's long name where the
// folder has no rows yet.
int NamesWidth(const QTreeView& list) {
    const QAbstractItemModel* model = list.model();
    if (!model || model->rowCount() == 0)
        return CellWidth(list, QString::fromUtf8(kLongCameraName), true);
    const QModelIndex top = list.indexAt(QPoint(0, 0));
    const int first = top.isValid() ? top.row() : 0;
    const int last = std::min(model->rowCount() - 1, first + kRowsSampled - 1);
    int width = 0;
    for (int row = first; row <= last; ++row) {
        width = std::max(width, CellWidth(list, model->index(row, 0).data().toString(), true));
    }
    return width;
}

// The width of every column but «Имя» as shown now, with the list's frame and scroll bar.
int BesideNamesWidth(const QTreeView& list) {
    int width = 2 * list.frameWidth() +
                list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    for (const int column : kContentColumns) {
        if (!list.header()->isSectionHidden(column))
            width += list.header()->sectionSize(column);
    }
    return width;
}

class TListWidthKeeper : public QObject {
public:
    TListWidthKeeper(QWidget* beside, QTreeView* list, int least, std::function<int()> besideWanted)
        : QObject(list), beside_(beside), list_(list), least_(least), most_(beside->maximumWidth()),
          besideWanted_(std::move(besideWanted)) {
        setObjectName(QStringLiteral("listWidthKeeper"));
        list->installEventFilter(this);
        QAbstractItemModel* model = list->model();
        const auto names = [this] {
            namesWidth_ = NamesWidth(*list_);
            Divide();
        };
        connect(model, &QAbstractItemModel::modelReset, this, names);
        connect(model, &QAbstractItemModel::layoutChanged, this, names);
        connect(list->header(), &QHeaderView::sectionResized, this, [this](int column) {
            if (column != TFolderModel::NameColumn) // «Имя» takes what the others leave
                Divide();
        });
        namesWidth_ = NamesWidth(*list);
    }

    int Most() const { return most_; }

    // The names get their width first, then the widget beside as much as it shows, and the
    // names the rest: the widget beside is narrowed to `least` before any name is cut.
    void Divide() {
        // What the layout has given the two together; a new width of the one beside lays the
        // row out again, which gives the list the rest.
        const int row = beside_->width() + list_->width();
        const int wanted = std::min(besideWanted_(), most_);
        const int left = row - BesideNamesWidth(*list_) - namesWidth_;
        const int width = std::clamp(left, std::min(least_, wanted), wanted);
        if (width == beside_->maximumWidth() && width == beside_->minimumWidth())
            return;
        beside_->setFixedWidth(width);
        // Now, not at the next turn of the event loop: the list is seen at its new width at once.
        if (QLayout* layout = list_->window()->layout())
            layout->activate();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == list_ && event->type() == QEvent::Resize && list_->isVisible())
            Divide();
        return false;
    }

private:
    QWidget* beside_;
    QTreeView* list_;
    int least_;
    int most_;
    std::function<int()> besideWanted_;
    int namesWidth_ = 0;
};

TListWidthKeeper* KeeperOf(const QTreeView& list) {
    // Made by GiveListItsWidth, the only one of that name.
    return static_cast<TListWidthKeeper*>(
        list.findChild<QObject*>(QStringLiteral("listWidthKeeper"), Qt::FindDirectChildrenOnly));
}

} // namespace

void GiveListItsWidth(QWidget* beside, QTreeView* list, int least,
                      std::function<int()> besideWanted) {
    new TListWidthKeeper(beside, list, least, std::move(besideWanted));
}

void DivideListRowAgain(const QTreeView& list) {
    if (TListWidthKeeper* keeper = KeeperOf(list))
        keeper->Divide();
}

int WantedRowWidth(const QTreeView& list) {
    const TListWidthKeeper* keeper = KeeperOf(list);
    return WantedListWidth(list) + (keeper ? keeper->Most() : 0);
}
