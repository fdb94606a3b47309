// The dialog's size grip for a screen reader: a grip named «Изменить размер окна», not an
// unnamed object of unknown role, as Qt leaves it.
#pragma once

// Installs, once per program, the accessibility of every QSizeGrip.
void InstallSizeGripAccessibility();
