/*
 * An event filter on the source widget turns a plain Return or Enter press into a click of the
 * button.
 */
#include "window/keyboard_press.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {

class TReturnPress : public QObject {
public:
    TReturnPress(QWidget* source, QAbstractButton* button) : QObject(source), button_(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter comes from the keypad; any other modifier makes another key of it.
        if (!isReturn || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        if (!key->isAutoRepeat() && button_)
            button_->click();
        // Repeats, too, are consumed here, so the source's own key handling sees none of them.
        return true;
    }

private:
    // Turns null if the button dies before the source; Return is then still consumed, without a
    // click.
    QPointer<QAbstractButton> button_;
};

} // namespace

void PressOnReturn(QWidget* source, QAbstractButton* button) {
    // The source, as QObject parent, deletes the filter with itself.
    source->installEventFilter(new TReturnPress(source, button));
}
