// Which process wrote a journal or a passing name: its id, and its start time, which tells a
// process that has ended from a later one given the same id. Read from the kernel's /proc.
#pragma once

#include <cstdint>

struct TProcessIdentity {
    std::int64_t id = 0;
    std::uint64_t start = 0; // field 22 of /proc/<id>/stat: clock ticks since boot
};

// The start time of process `processId`; 0 when there is none.
std::uint64_t ProcessStartTime(std::int64_t processId);

// This process, as its journals name it.
TProcessIdentity ThisProcess();

// Whether the process `identity` names still runs; never for an unknown start time.
bool IsRunning(const TProcessIdentity& identity);
