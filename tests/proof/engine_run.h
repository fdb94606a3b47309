// The real engine's run for a run of the model, with the options the model run sets: the one
// place where the proof tests turn a TModelRun into a call of the engine.
#pragma once

#include "engine/numbered_renaming.h"
#include "engine/rename_batch.h"
#include "engine/run_report.h"

#include "model_folder.h"

// Runs `run` over `selection` into `report`; gives the numbering options as the run left
// them. The change-name run's EConvertError passes through.
TNumberingOptions RunOnEngine(const TModelRun& run, const TSelection& selection,
                              TRunReport& report);
