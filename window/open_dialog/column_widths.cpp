#include "window/open_dialog/column_widths.h"

#include "window/open_dialog/folder_model.h"
#include "window/open_dialog/size_text.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <cstdint>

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
            width = std::max(width,
                             CellWidth(list, model->index(row, column).data().toString(), false));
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

class TListWidthKeeper : public QObject {
public:
    TListWidthKeeper(QBoxLayout* row, QWidget* beside, QTreeView* list, int least)
        : QObject(list), row_(row), beside_(beside), window_(list->window()), least_(least),
          most_(beside->maximumWidth()), wanted_(WantedListWidth(*list)) {
        setObjectName(QStringLiteral("listWidthKeeper"));
        window_->installEventFilter(this);
    }

    int Most() const { return most_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Resize) {
            // The row spans the window's layout; its width is known before the layout sets it.
            const QMargins margins = window_->layout()->contentsMargins();
            const int row = window_->width() - margins.left() - margins.right() - row_->spacing();
            const int width = std::clamp(row - wanted_, std::min(least_, most_), most_);
            if (width != beside_->maximumWidth())
                beside_->setMaximumWidth(width);
        }
        return false;
    }

private:
    QBoxLayout* row_;
    QWidget* beside_;
    QWidget* window_;
    int least_;
    int most_;
    int wanted_;
};

} // namespace

void GiveListItsWidth(QBoxLayout* row, QWidget* beside, QTreeView* list, int least) {
    new TListWidthKeeper(row, beside, list, least);
}

int WantedRowWidth(const QTreeView& list) {
    // Made by GiveListItsWidth, the only one of that name.
    const auto* keeper = static_cast<const TListWidthKeeper*>(list.findChild<const QObject*>(
        QStringLiteral("listWidthKeeper"), Qt::FindDirectChildrenOnly));
    return WantedListWidth(list) + (keeper ? keeper->Most() : 0);
}
