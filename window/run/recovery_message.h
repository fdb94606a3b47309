// What the user is told as the program starts after an interrupted run: in each folder put
// right (with its card's label), every file with its name before and after, the files that could
// not be put right and why, how many the run never reached, the files a cut card left empty,
// under two names or under none; the journals that wait for a card or a folder that is not there
// now, the journals that could not be read whole, and those of another user, left unread.
#pragma once

#include "engine/run_recovery.h"

#include <QString>

// Empty when there is nothing to tell: no journal acted on, kept, unreadable or set aside.
QString RecoveryMessageText(const TRecovery& recovery);

class QWidget;

// The message in a box of the application's title over `window`, if there is anything to tell:
// its text in a box the user can scroll, select and copy, as large as its lines within the
// screen, a line too long for it wrapped.
void ShowRecoveryMessage(const TRecovery& recovery, QWidget* window);
