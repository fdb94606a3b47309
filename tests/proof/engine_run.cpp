/*
 * Chooses the engine function by the run's kind and lets it fill the caller's report.
 */
#include "engine_run.h"

#include "engine/extension_case.h"
#include "engine/extension_replacement.h"

TNumberingOptions RunOnEngine(const TModelRun& run, const TSelection& selection,
                              TRunReport& report) {
    TNumberingOptions options{run.fromZero, run.twoDigit, run.useStartNumber, run.startNumberText};
    switch (run.kind) {
    case TModelRun::rkNumbered:
        RenameNumbered(selection, run.text, options, report);
        break;
    case TModelRun::rkReplaceExtensions:
        ReplaceExtensions(selection, run.text, report);
        break;
    case TModelRun::rkUpperExtensions:
        ChangeExtensionCase(selection, cdUpper, report);
        break;
    case TModelRun::rkLowerExtensions:
        ChangeExtensionCase(selection, cdLower, report);
        break;
    }
    // Only the numbered run is handed the options, so after the other kinds the caller gets back
    // just the values copied from the run.
    return options;
}
