/*
 * Marks widgets with dynamic properties and lets one accessibility factory pick their interface
 * from those marks. Each public call makes sure the factory is installed, sets its mark, then
 * drops an interface of another role. The mark has to come before the drop, because looking up the
 * existing interface may itself create one through the factory.
 */
#include "window/accessible_roles.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>

namespace {

const char* const kWindowProperty = "zelumbarSpeaksAsWindow";
const char* const kHeadingProperty = "zelumbarPageHeading";

class TPageInterface : public QAccessibleWidget {
public:
    TPageInterface(QWidget* page, QLabel* heading)
        : QAccessibleWidget(page, QAccessible::Pane), heading_(heading) {}

    QString text(QAccessible::Text kind) const override {
        // A name set on the page itself wins over the heading; other kinds of text come from Qt.
        if (kind != QAccessible::Name || !heading_ || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(kind);
        QString name = heading_->text();
        // Only one colon goes: "Folder:" is spoken as "Folder", "Folder::" as "Folder:".
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        return name;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        // `match` is a set of flags, so the Label bit is tested rather than the whole value.
        if ((match & QAccessible::Label) && heading_)
            found.append({QAccessible::queryAccessibleInterface(heading_), QAccessible::Label});
        return found;
    }

private:
    // Becomes null once the label is destroyed; the page then falls back to Qt's own name and
    // relations.
    QPointer<QLabel> heading_;
};

// The class name is ignored, since the choice rests on the object's properties; null leaves the
// object to Qt's other factories.
QAccessibleInterface* WindowAndPageFactory(const QString&, QObject* object) {
    if (!object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (object->property(kWindowProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    // Without the property the variant is invalid and yields a null pointer, so unmarked widgets
    // fall through.
    if (auto* heading = object->property(kHeadingProperty).value<QLabel*>())
        return new TPageInterface(widget, heading);
    return nullptr;
}

void InstallFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(WindowAndPageFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Qt may have made the widget's interface already (a change of its name or visibility makes
// one); one of another role goes, so that the next asked for comes from the factory.
void DropOlderInterface(QWidget* widget, QAccessible::Role role) {
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
    if (existing && existing->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

} // namespace

void SpeakAsWindow(QWidget* window) {
    InstallFactoryOnce();
    window->setProperty(kWindowProperty, true);
    DropOlderInterface(window, QAccessible::Window);
}

void SpeakAsPage(QWidget* page, QLabel* heading) {
    InstallFactoryOnce();
    page->setProperty(kHeadingProperty, QVariant::fromValue(heading));
    DropOlderInterface(page, QAccessible::Pane);
}
