// The extension case run: the Latin letters a to z of every extension become upper or lower
// case, byte by byte; every other byte, Cyrillic letters included, stays as it is.
#pragma once

#include "engine/rename_batch.h"

enum TCaseDirection { cdUpper, cdLower };

// Names without a dot are left alone and still counted; the base of a name is never touched.
void ChangeExtensionCase(const TSelection& selection, TCaseDirection direction, TRunReport& report);
