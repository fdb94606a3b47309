// Keeps a top-level window wholly on its screen's free area with the frame its window manager
// draws around it. An X window manager frames a window only after it is mapped, so a window
// sized to the screen when shown passes the screen's edge by its frame: it is fitted once more
// when its frame is first known, and then left where the user puts it.
#pragma once

#include <QRect>

class QDialog;
class QPlainTextEdit;
class QString;
class QWidget;

// Where a window's frame stands on a screen whose free area is `available`: where it stands
// now along each axis on which it fits there, else in the middle of the area; never larger.
QRect FitOnScreen(QRect frame, const QRect& available);

// The free area of the window's screen in logical pixels that lie wholly on it: at a
// fractional scale Qt rounds the logical size up (1024 pixels at 1.5 are 683), and a window
// as large would pass the edge by a pixel.
QRect FreeArea(const QWidget& window);

// The width and height that the window's frame adds around it: its own where the window
// manager has framed it, else those of its parent's window (a dialog is framed as its owner
// is), else none.
QSize FrameMargins(const QWidget& window);

// Resizes the window, a fixed-size one too, to `size`, below its layout's minimum if need be.
void ResizeWindow(QWidget& window, QSize size);

// Fits the window's frame on its screen now, and once more when the frame is first known.
// Called when the window is shown.
void KeepFramedOnScreen(QWidget* window);

// Sizes `dialog`, which shows `text` in `box` with little else around it, to show every line
// whole: `box` wraps a line too long for the screen (a name without spaces between any two
// letters), and the dialog is as wide as its longest line and as high as
// all its lines, within the free area of the screen of `over` with the frame the window manager
// gave `over`; more lines scroll. The dialog is kept on the screen once shown.
void FitTextDialog(QDialog& dialog, QPlainTextEdit& box, const QString& text, const QWidget& over);
