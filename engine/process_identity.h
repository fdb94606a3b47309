// Which process wrote a journal or a passing name: its id, and its start time, which tells a
// process that has ended from a later one given the same id, so that two journals of two
// processes never share a name. Read from the kernel's /proc. Whether the run of a journal
// still goes on is told by the journal's lock, not by these.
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
