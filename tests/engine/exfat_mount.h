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

    // Empty when mounted, else why it could not be; where a vfat card is given (VfatFolder),
    // that card stands in for the image. The volume is labelled `label`; with
    // `keepImage` its image stays, to be mounted again or copied.
    std::string Mount(bool keepImage = false, const std::string& label = "");
    // Mounts, read-only, a copy of `other`'s image as it is on its device this moment: what a
    // power cut would leave on the card.
    std::string MountSnapshotOf(const TExfatMount& other);
    const std::string& MountPoint() const { return mountPoint_; }

    // The card's process killed, as a pulled card or a crash of the daemon leaves it: every
    // call on the mount fails from then on. False when it was not found.
    bool KillDaemon();
    // The card out: unmounted (also after the daemon was killed); the image kept.
    bool Unmount();
    // The card back in: its image on a new loop device, mounted at the same place.
    std::string Remount();

private:
    std::string Attach(bool readOnly);
    std::string MountDevice(bool readOnly);

    std::string workFolder_;
    std::string image_;
    std::string device_;
    std::string mountPoint_;
    bool attached_ = false;
    bool mounted_ = false;
    bool keepImage_ = false;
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
