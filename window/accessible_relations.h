// A labelled-by relation for an edit box whose describing text is not a QLabel (a button
// beside it). Qt reports a Label relation only for a QLabel whose buddy the box is.
#pragma once

class QLineEdit;
class QWidget;

// From now on the accessible interface of `edit` names `label` as its Label relation, beside
// everything Qt's own interface of an edit box tells.
void SetLabelledBy(QLineEdit* edit, QWidget* label);
