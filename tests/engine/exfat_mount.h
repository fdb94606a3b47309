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
