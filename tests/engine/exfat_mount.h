// A small exFAT file system for the tests: an image on a loop device, mounted through FUSE.
// Everything it sets up is taken down again, also when the checks of a test fail.
#pragma once

#include <string>

class TExfatMount {
public:
    TExfatMount() = default;
    ~TExfatMount();
    TExfatMount(const TExfatMount&) = delete;
    TExfatMount& operator=(const TExfatMount&) = delete;

    // Empty when mounted, else why it could not be. Where a vfat card is given (VfatFolder),
    // that card stands in for the image.
    std::string Mount();
    const std::string& MountPoint() const { return mountPoint_; }

private:
    std::string workFolder_;
    std::string image_;
    std::string device_;
    std::string mountPoint_;
    bool attached_ = false;
    bool mounted_ = false;
};

// While it lives, the engine opens the empty file of its case probe under that file's own
// lower-case name instead of the upper-case one: libfuse then has no open target to move aside,
// as on a file system that keeps one, and the probe finds the rename in place. The run then
// takes one plain rename for a case-only rename, which the tests try against other programs.
class TCaseProbeHeldUnderItsOwnName {
public:
    TCaseProbeHeldUnderItsOwnName();
    ~TCaseProbeHeldUnderItsOwnName();
    TCaseProbeHeldUnderItsOwnName(const TCaseProbeHeldUnderItsOwnName&) = delete;
    TCaseProbeHeldUnderItsOwnName& operator=(const TCaseProbeHeldUnderItsOwnName&) = delete;
};
