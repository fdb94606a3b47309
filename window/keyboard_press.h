// Return and Enter press a button of the window as a click does. A push button outside a dialog
// takes only the space bar; the wizard's buttons and the name page's boxes take Return as well.
#pragma once

class QAbstractButton;
class QWidget;

// From now on Return or Enter pressed while `source` has the focus clicks `button`: one click
// event per press of the key, none for the repeats of a key held down, so that a held key does
// not go on to press the button that the next page puts the focus on.
void PressOnReturn(QWidget* source, QAbstractButton* button);
