// A one-line label that never asks for more width than it is given: a text longer than its
// width is drawn cut at the end with «…», and its whole text comes in the label's tooltip.
// text() and what a screen reader reads stay the whole text.
#pragma once

#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn in the label's width.
    QString ShownText() const;
    bool IsElided() const { return ShownText() != text(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
