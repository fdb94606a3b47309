// What the user is told as the program starts after an interrupted run: how many files were
// put right, the ones that could not be, and the journals that could not be read whole.
#pragma once

#include "engine/run_recovery.h"

#include <QString>

// Empty when there is nothing to tell: no journal acted on, none unreadable.
QString RecoveryMessageText(const TRecovery& recovery);

class QWidget;

// The message in a box of the application's title over `window`, if there is anything to tell.
void ShowRecoveryMessage(const TRecovery& recovery, QWidget* window);
