#include "window/error_box.h"

#include "window/fit/tooltip_text.h"
#include "window/fit/window_fit.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

QString WithFullStop(const QString& message) {
    // The rule compares Windows-1251 codes. Every character outside ASCII codes above the full
    // stop there (or becomes "?", which does too), just as it does in Unicode.
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

QWidget* BoxParent() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // Between two boxes no window may be active yet.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Window)
            return window;
    }
    return nullptr;
}

void ShowErrorBox(const QString& message, QWidget* window) {
    // Over the window the step came from; modal for the whole application all the same. The
    // window's style sheets are set on its pages, which the box is no child of.
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    WithFullStop(message), QMessageBox::Ok, window ? window : BoxParent());
    // The box wraps its text between words only: a long start number is broken to fit too.
    box.setText(WrappedText(box.text(), box.fontMetrics(), FreeArea(box).width() / 2));
    // The message may hold a file's name, which no name can turn into markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void RunGuarded(const std::function<void()>& body, QWidget* window) {
    // Qt must never see an exception pass through its own frames, so this is the last catch.
    try {
        body();
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()), window);
    } catch (...) {
        ShowErrorBox(QString(), window);
    }
}
