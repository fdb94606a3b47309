// The change-extension run: every selected file whose bare name holds a dot gets the typed
// extension after its last dot; names without a dot are left alone and still counted.
#pragma once

#include "engine/rename_batch.h"

#include <string>

// The text is used as typed; the rename drops dots and spaces at the end of the new name.
// `folders`, when given, stands in for the run's own (WalkSelection).
void ReplaceExtensions(const TSelection& selection, const std::string& newExtension,
                       TRunReport& report, TWalkFolders* folders = nullptr);
