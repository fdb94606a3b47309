// What a screen reader calls the main window and its pages. Qt speaks of a window that is a
// plain QWidget as a filler, and of a QFrame as a frame without a name; the main window is the
// frame that bears its title, and each page a panel named by its heading.
#pragma once

class QLabel;
class QWidget;

// From now on `window` speaks as a frame (QAccessible::Window), named by its title.
void SpeakAsWindow(QWidget* window);

// From now on `page` speaks as a panel (QAccessible::Pane) named by the text that `heading`
// shows at the time it is asked, without the colon that ends a prompt, and gives `heading` as
// its Label relation.
void SpeakAsPage(QWidget* page, QLabel* heading);
