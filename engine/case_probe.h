// The name of the empty file with which a run learns how a folder changes letter case,
// zelumbar-<process>-<serial>-case-probe: made by the rename (rename_in_place.h) in lower case
// and renamed to upper case, found again by the recovery after a cut, in either spelling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The probe's name as it is made, in lower case.
std::string CaseProbeName(std::int64_t processId, std::uint32_t serial);

// The same name in upper case, under which the probe is held open and renamed.
std::string UpperCaseProbeName(std::int64_t processId, std::uint32_t serial);

// Whether `name` is the name of a probe that the process `processId` made, in either letter
// case: no file of the user's.
bool IsCaseProbeOf(std::string_view name, std::int64_t processId);

// Whether `name` is the name of a probe of any process, in either letter case.
bool IsCaseProbe(std::string_view name);
