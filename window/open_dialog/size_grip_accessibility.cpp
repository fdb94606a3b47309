/*
 * Registers a factory that Qt asks for an accessible interface by class name: a size grip gets the
 * Grip role and a name, any other object null, which leaves it to the other factories.
 */
#include "window/open_dialog/size_grip_accessibility.h"

#include <QAccessibleWidget>
#include <QSizeGrip>

namespace {

QAccessibleInterface* SizeGripInterface(const QString& className, QObject* object) {
    if (className != QLatin1String("QSizeGrip") || !object || !object->isWidgetType())
        return nullptr;
    auto* grip = static_cast<QWidget*>(object);
    // A name given to the grip beforehand is kept.
    if (grip->accessibleName().isEmpty())
        grip->setAccessibleName(QStringLiteral("Изменить размер окна"));
    return new QAccessibleWidget(grip, QAccessible::Grip);
}

} // namespace

void InstallSizeGripAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(SizeGripInterface);
        return true;
    }();
    (void)installed;
}
