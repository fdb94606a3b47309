// The wizard's program-wide values: how many files were chosen, which run the enter button
// starts, and the three numbering flags with the click counts that flip them. They live from
// start to exit; the click handlers of Form1 read and write them directly.
#pragma once

#include "engine/numbered_renaming.h"

#include <cstdint>

class TForm1;

enum TRenameMode : std::int32_t { rmNone = 0, rmChangeName = 1, rmChangeExtension = 2 };

extern std::int32_t SelectionCount;
extern TRenameMode RenameMode;

// The numbering options of the change-name run, which keeps them: a start number above 0 turns
// FromZero on for good. Each flag is 1 after an odd number of click events of its control: its
// count goes 1, 0, 1, ... The start number text is the box's, taken when the run starts.
extern TNumberingOptions NumberingOptions;
extern std::int32_t TwoDigitClicks;
extern std::int32_t FromZeroClicks;
extern std::int32_t StartNumberClicks;

// The values as the program starts with them; tests begin each case from here.
void ResetWizardValues();

// The last step of every run, once it has ended: the finish page with "Завершено!" and the
// number of files the last run renamed, and, when it refused files, how many of the files it
// visited and the way to their list. A run stopped before its last file reads "Остановлено!"
// and tells how many of the chosen files it never reached.
void ShowFinishPage(TForm1& form);
