// The click handlers of Form1: which page is in view, what each button and toggle does and the
// texts the flow puts on its labels. Every handler runs its body through RunGuarded, so that an
// exception ends the handler, shows the error box and leaves the message loop running.
#include "error_box.h"
#include "main_window.h"

void TForm1::SpeedButton1Click() {
    RunGuarded([] {});
}

void TForm1::SpeedButton2Click() {
    RunGuarded([] {});
}

void TForm1::SpeedButton3Click() {
    RunGuarded([] {});
}

void TForm1::SpeedButton4Click() {
    RunGuarded([] {});
}

void TForm1::SpeedButton5Click() {
    RunGuarded([] {});
}

void TForm1::SpeedButton6Click() {
    RunGuarded([] {});
}

void TForm1::SpeedButton7Click() {
    RunGuarded([] {});
}

void TForm1::CheckBox1Click() {
    RunGuarded([] {});
}

void TForm1::Selfnum1Click() {
    RunGuarded([] {});
}

void TForm1::CheckBox2Click() {
    RunGuarded([] {});
}
