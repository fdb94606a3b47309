#include "window/error_box.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <exception>

QString WithFullStop(const QString& message) {
    // The rule compares Windows-1251 codes. Every character outside ASCII codes above the full
    // stop there (or becomes "?", which does too), just as it does in Unicode.
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

void ShowErrorBox(const QString& message) {
    // No parent: the box is application-modal and keeps none of the window's style sheets.
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    WithFullStop(message), QMessageBox::Ok);
    box.exec();
}

void RunGuarded(const std::function<void()>& body) {
    // Qt must never see an exception pass through its own frames, so this is the last catch.
    try {
        body();
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorBox(QString());
    }
}
