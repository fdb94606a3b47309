#include "window/fit/window_fit.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// The start of a span of `length` on the axis of `available`: `start` itself if the span fits
// there, else the middle, which leaves room for a window manager's frame not known yet.
int FitOnAxis(int start, int length, int availableStart, int availableLength) {
    if (start >= availableStart && start + length <= availableStart + availableLength)
        return start;
    return availableStart + (availableLength - length) / 2;
}

bool IsFramed(const QWidget& window) {
    return window.frameGeometry().size() != window.geometry().size();
}

void FitFrame(QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect fitted = FitOnScreen(frame, FreeArea(window));
    if (fitted.size() != frame.size())
        ResizeWindow(window, window.size() - (frame.size() - fitted.size()));
    if (fitted.topLeft() != frame.topLeft())
        window.move(fitted.topLeft());
}

// Lives from the show of a window that has no frame yet until the first event that finds it
// framed (the window manager's reparenting moves the window), then fits the frame once.
class TFrameWatch : public QObject {
public:
    explicit TFrameWatch(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("frameWatch"));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || done_)
            return false;
        if (event->type() == QEvent::Hide) {
            End();
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
                   IsFramed(*window_)) {
            // After the event is handled: a move inside it would be taken back by the rest.
            End();
            QMetaObject::invokeMethod(
                window_, [window = window_] { FitFrame(*window); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void End() {
        done_ = true;
        window_->removeEventFilter(this);
        deleteLater();
    }

    QWidget* window_;
    bool done_ = false;
};

} // namespace

QRect FitOnScreen(QRect frame, const QRect& available) {
    frame.setSize(frame.size().boundedTo(available.size()));
    frame.moveTo(FitOnAxis(frame.x(), frame.width(), available.x(), available.width()),
                 FitOnAxis(frame.y(), frame.height(), available.y(), available.height()));
    return frame;
}

QRect FreeArea(const QWidget& window) {
    QRect area = window.screen()->availableGeometry();
    const qreal ratio = window.devicePixelRatioF();
    if (ratio != std::floor(ratio))
        area.adjust(0, 0, -1, -1);
    return area;
}

QSize FrameMargins(const QWidget& window) {
    if (IsFramed(window) || !window.parentWidget())
        return window.frameGeometry().size() - window.geometry().size();
    const QWidget& owner = *window.parentWidget()->window();
    return owner.frameGeometry().size() - owner.geometry().size();
}

void ResizeWindow(QWidget& window, QSize size) {
    if (window.minimumSize() == window.maximumSize()) {
        window.setFixedSize(size);
        return;
    }
    QLayout* layout = window.layout();
    if (layout && (layout->minimumSize().width() > size.width() ||
                   layout->minimumSize().height() > size.height()))
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    window.setMinimumSize(window.minimumSize().boundedTo(size));
    window.resize(size);
}

void KeepFramedOnScreen(QWidget* window) {
    FitFrame(*window);
    if (!IsFramed(*window) &&
        !window->findChild<QObject*>(QStringLiteral("frameWatch"), Qt::FindDirectChildrenOnly))
        new TFrameWatch(window);
}

namespace {

// The lines `text` takes in `box` at a text width of `width`, counted until they pass `enough`.
int WrappedLines(const QPlainTextEdit& box, const QString& text, int width, int enough) {
    const QFontMetrics metrics = box.fontMetrics();
    QTextOption option;
    option.setWrapMode(box.wordWrapMode());
    int lines = 0;
    for (const QStringView each : QStringView(text).split(QLatin1Char('\n'))) {
        if (lines > enough)
            break;
        if (metrics.horizontalAdvance(each.toString()) <= width) {
            ++lines;
            continue;
        }
        QTextLayout layout(each.toString(), box.font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

void FitTextDialog(QDialog& dialog, QPlainTextEdit& box, const QString& text, const QWidget& over) {
    box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A long name has no spaces to break at.
    box.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The frame that a window manager adds, as it has added it to the window below.
    const QSize room = FreeArea(over).size() - FrameMargins(over);
    dialog.layout()->activate();
    const QSize around = dialog.sizeHint() - box.sizeHint();
    const QFontMetrics metrics = box.fontMetrics();
    const int margins = 2 * (box.frameWidth() + qCeil(box.document()->documentMargin()));
    const int scrollBar = box.verticalScrollBar()->sizeHint().width();
    const int most = room.width() - around.width() - margins - scrollBar;
    int widest = 0;
    for (const QStringView each : QStringView(text).split(QLatin1Char('\n'))) {
        if (widest >= most)
            break;
        widest = std::max(widest, metrics.horizontalAdvance(each.toString()));
    }
    const int width = std::max(1, std::min(widest, most));
    const int enough = room.height() / std::max(1, metrics.lineSpacing());
    const int lines = WrappedLines(box, text, width, enough);
    // A line more than the lines: the text's own layout leaves a little more than the font's
    // spacing between them.
    const QSize wanted(width + margins + scrollBar, (lines + 1) * metrics.lineSpacing() + margins);
    dialog.resize((wanted + around).boundedTo(room));
    // Once it is shown, and again when its own frame is known.
    QMetaObject::invokeMethod(
        &dialog, [&dialog] { KeepFramedOnScreen(&dialog); }, Qt::QueuedConnection);
}
