// Pictures for the eye, taken only when SCREENSHOTS names a folder: in an X server the whole
// screen as ImageMagick's import takes it, elsewhere (offscreen) the window as Qt paints it.
#pragma once

#include <QGuiApplication>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QWidget>

// Saves `window`, or the screen around it, as SCREENSHOTS/`name`.png; nothing without SCREENSHOTS.
inline void ShootScreen(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        // What the server shows once the window has painted.
        QTest::qWait(300);
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), file});
        return;
    }
    window.grab().save(file);
}
