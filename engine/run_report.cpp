/*
 * Holds process-wide run state, of which only the atomics bear unlocked access from several
 * threads.
 */
#include "engine/run_report.h"

std::vector<TRefusal> RunRefusals;
std::atomic<bool> StopRequested{false};
std::atomic<std::int32_t> FilesVisited{0};
