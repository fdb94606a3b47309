/*
 * Lets assistive tools find the widget that describes an edit box. SetLabelledBy stores the label
 * as a property on the box and makes sure the factory is installed; when Qt next needs an
 * interface for the box, the factory reads that property and builds a TLabelledLineEdit. Boxes
 * without the property are declined and keep Qt's own interface. The interface holds no copy of
 * the text: its answers and edits go straight to the QLineEdit.
 */
#include "window/accessible_relations.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>

namespace {

const char* const kLabelProperty = "zelumbarLabelledBy";

// Qt's own interface of a line edit is private, so this one speaks for the box through the
// public QLineEdit calls: its text, cursor and selection, and its editing.
class TLabelledLineEdit : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    TLabelledLineEdit(QLineEdit* edit, QWidget* label)
        : QAccessibleWidget(edit, QAccessible::EditableText), label_(label) {}

    // The cast holds because the factory builds this class only for objects Qt has named as
    // QLineEdit.
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }

    // Each base is a separate subobject at its own address, and the caller turns the void* back
    // into the type it asked for, so the cast to that very base must come first.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        // `match` is a mask of wanted relations. The label is held by a QPointer, so once it is
        // destroyed the relation is just left out.
        if ((match & QAccessible::Label) && label_)
            found.append({QAccessible::queryAccessibleInterface(label_), QAccessible::Label});
        return found;
    }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? Edit()->text() : QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind == QAccessible::Value)
            Edit()->setText(text);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !Edit()->isReadOnly();
        state.readOnly = Edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // Text
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && Edit()->hasSelectedText()) {
            *start = Edit()->selectionStart();
            *end = Edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    // A line edit has a single selection, index 0, so adding one replaces what was selected.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            Edit()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        // Qt's accessibility gives an end offset, QLineEdit wants a length: 2 to 5 becomes start
        // 2, length 3.
        if (index == 0)
            Edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        return Edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return int(Edit()->text().size()); }
    QRect characterRect(int offset) const override {
        // The box's text starts at its contents' left edge while it is not scrolled.
        const QFontMetrics metrics(Edit()->font());
        const QString text = Edit()->text();
        const QRect contents = Edit()->contentsRect();
        const int left = contents.left() + metrics.horizontalAdvance(text.left(offset));
        // The offset just past the last character is valid as a cursor place and gets a rectangle
        // of zero width.
        const int width = offset < text.size() ? metrics.horizontalAdvance(text.at(offset)) : 0;
        return QRect(Edit()->mapToGlobal(QPoint(left, contents.top())),
                     QSize(width, metrics.height()));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override {
        // The box scrolls to keep its cursor in view, so the cursor itself is moved; it ends at
        // `start`, which therefore stays visible even if the range is wider than the box.
        Edit()->setCursorPosition(end);
        Edit()->setCursorPosition(start);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

    // Editable text
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Insertion and deletion both come here, as an empty range or an empty text. `end` is
    // exclusive: on "abcd", 1 to 3 with "X" gives "aXd".
    void replaceText(int start, int end, const QString& text) override {
        Edit()->setText(Edit()->text().replace(start, end - start, text));
    }

private:
    QPointer<QWidget> label_;
};

// Qt tries the object's own class name, then those of its base classes, so subclasses of QLineEdit
// match too. Null leaves the object to other factories or Qt's default.
QAccessibleInterface* LabelledLineEditFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    auto* label = object->property(kLabelProperty).value<QWidget*>();
    if (!label)
        return nullptr;
    return new TLabelledLineEdit(static_cast<QLineEdit*>(object), label);
}

} // namespace

void SetLabelledBy(QLineEdit* edit, QWidget* label) {
    // Installed once; the factory installed last is asked first.
    static const bool installed = [] {
        QAccessible::installFactory(LabelledLineEditFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Set before the query below, which may itself create the interface through the factory.
    edit->setProperty(kLabelProperty, QVariant::fromValue(label));
    // Qt makes an edit box's interface as soon as anything of the box changes (its text, its
    // name); one made before this call goes, so that the next one asked for is ours.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(edit);
    if (existing && !dynamic_cast<TLabelledLineEdit*>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}
