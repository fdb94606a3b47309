// Where the keyboard focus goes when a page of the wizard comes into view: to the control that
// the page is for, so that Return, the space bar or typing works on it at once, and a screen
// reader says the page and that control.
#pragma once

class QWidget;

// From now on each time `page` is shown, `first` takes the focus, drawn with the frame that
// the style draws for a focus reached by the keyboard.
void FocusOnShow(QWidget* page, QWidget* first);
