#include "window/page_focus.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class TFocusOnShow : public QObject {
public:
    TFocusOnShow(QWidget* page, QWidget* first) : QObject(page), first_(first) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A spontaneous show is the window coming back from being minimised: the focus stays
        // where the user left it.
        if (event->type() == QEvent::Show && !event->spontaneous() && first_) {
            // The styles draw the focus only in a window whose focus the keyboard has moved;
            // a page that a key opened shows it from the start, and one a click opened too,
            // since Return and the space bar now act on that control.
            first_->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            first_->setFocus(Qt::OtherFocusReason);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> first_;
};

} // namespace

void FocusOnShow(QWidget* page, QWidget* first) {
    page->installEventFilter(new TFocusOnShow(page, first));
}
