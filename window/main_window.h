// The main window: the four wizard pages and their controls as laid out in main_window.ui,
// and the ten click handlers that the design binds. Form1 is the program's one window.
#pragma once

#include "open_dialog.h"
#include "ui_main_window.h"

#include <QWidget>

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // The one non-widget component of the design; the flow reads the chosen files from it.
    TOpenDialog* OpenDialog1;

public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void CheckBox1Click();
    void Selfnum1Click();
    void CheckBox2Click();
};

extern TForm1* Form1;
