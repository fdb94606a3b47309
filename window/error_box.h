// The one channel for errors: whatever a click handler, or the start itself, throws ends that
// step and is shown in the application's error box; the program then goes on.
#pragma once

#include <QString>

#include <functional>

// The box's text: a full stop is added after a message that ends in a letter, a digit or any
// other character above the full stop in code order.
QString WithFullStop(const QString& message);

class QWidget;

// The window a box opens over when none is given: the modal one in front, else the active
// window, else a window in view; null when the program shows none.
QWidget* BoxParent();

// Modal until closed, over `window` (BoxParent when null): caption the application's title,
// the error icon and one OK button.
void ShowErrorBox(const QString& message, QWidget* window = nullptr);

// Runs body; an exception leaving it is shown in the error box (a std::exception with its
// message, anything else with an empty one) over `window` and goes no further.
void RunGuarded(const std::function<void()>& body, QWidget* window = nullptr);
