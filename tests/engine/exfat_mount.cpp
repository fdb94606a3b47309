/*
 * Builds and takes down a throw-away exFAT volume by running the system's own tools and judging
 * each by its exit status. Mounting goes from a work folder through an image file and a loop
 * device to the FUSE mount, and each step hands back an empty string or the reason it stopped. The
 * members record how far that got, so the destructor undoes just what was done, even after a setup
 * that stopped halfway. Apart from this, the end of the file swaps the engine's openat pointer for
 * as long as a guard object lives.
 */
#include "exfat_mount.h"

#include "engine/case_probe.h"
#include "engine/system_calls.h"
#include "handles/file_descriptor.h"

#include "test_folder.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs a program with its output discarded, or captured into `output`; true on exit status 0.
bool Run(std::vector<std::string> arguments, std::string* output = nullptr) {
    int pipeEnds[2] = {-1, -1};
    if (output != nullptr && pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return false;
    }
    TFileDescriptor readEnd(pipeEnds[0]);
    TFileDescriptor writeEnd(pipeEnds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (output != nullptr) {
        // The copy on descriptor 1 loses the close-on-exec flag, while both original pipe ends
        // close when the program starts.
        posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    // The pointers lead into `arguments`, taken by value so that this call owns writable strings
    // that outlive the spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.Reset(); // the child's copy alone keeps the pipe open
    if (output != nullptr) {
        char buffer[256];
        ssize_t got = 0;
        // Read to the end before waiting: a child that filled the pipe would block, and waitpid
        // would never return. After a failed spawn no writer is left, so the first read ends the
        // loop.
        while ((got = read(readEnd.Get(), buffer, sizeof buffer)) > 0) {
            output->append(buffer, static_cast<std::size_t>(got));
        }
    }
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string TExfatMount::Attach(bool readOnly) {
    std::string device;
    std::vector<std::string> arguments = {"losetup", "--find", "--show"};
    if (readOnly) {
        arguments.emplace_back("--read-only");
    }
    arguments.push_back(image_);
    if (!Run(arguments, &device)) {
        return "no free loop device (losetup failed)";
    }
    // losetup prints the device with a line end: "/dev/loop7\n" becomes "/dev/loop7".
    device_ = device.substr(0, device.find('\n'));
    attached_ = true;
    return {};
}

std::string TExfatMount::MountDevice(bool readOnly) {
    std::vector<std::string> arguments = {"mount.exfat-fuse"};
    if (readOnly) {
        arguments.insert(arguments.end(), {"-o", "ro"});
    }
    arguments.insert(arguments.end(), {device_, mountPoint_});
    if (!Run(arguments)) {
        return "mount.exfat-fuse " + device_ + " failed (exfat-fuse missing?)";
    }
    mounted_ = true;
    // The mounted device keeps the image open: detaching now lets the kernel free the loop
    // device by itself at the unmount.
    if (Run({"losetup", "--detach", device_})) {
        // Stays true when the detach fails, so that the destructor tries again.
        attached_ = false;
    }
    // Remount and MountSnapshotOf open the image by name, so it must be kept for them. A snapshot
    // leaves `keepImage_` false, and its copy loses its name here.
    if (!keepImage_) {
        unlink(image_.c_str()); // the image needs no name any more
    }
    return {};
}

std::string TExfatMount::Mount(bool keepImage, const std::string& label) {
    // Inside the vfat stage the card is mounted already: the case-insensitive tests run there.
    if (const std::string vfat = VfatFolder(); !vfat.empty()) {
        // Neither `mounted_` nor `workFolder_` is set, so Unmount and the destructor leave this
        // folder alone.
        mountPoint_ = vfat;
        return {};
    }
    if (geteuid() != 0) {
        return "mounting a loop device needs root";
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        return "no /dev/fuse";
    }
    // mkdtemp writes the real name over the X's, so `pattern` holds the folder's path afterwards.
    std::string pattern = "/tmp/zelumbar-exfat-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return "cannot create a work folder in /tmp";
    }
    keepImage_ = keepImage;
    workFolder_ = pattern;
    image_ = workFolder_ + "/image";
    mountPoint_ = workFolder_ + "/mnt";
    const TFileDescriptor image(
        open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    // 16 << 20 is 16777216 bytes; ftruncate makes them a hole that takes up disk space only where
    // something is written.
    const bool sized = image.Valid() && ftruncate(image.Get(), 16 << 20) == 0;
    if (!sized || mkdir(mountPoint_.c_str(), 0700) != 0) {
        return "cannot create the image";
    }
    std::vector<std::string> mkfs = {"mkfs.exfat"};
    if (!label.empty()) {
        mkfs.insert(mkfs.end(), {"-L", label});
    }
    mkfs.push_back(image_);
    if (!Run(mkfs)) {
        return "mkfs.exfat failed (exfatprogs missing?)";
    }
    if (std::string whyNot = Attach(false); !whyNot.empty()) {
        return whyNot;
    }
    return MountDevice(false);
}

std::string TExfatMount::MountSnapshotOf(const TExfatMount& other) {
    // A vfat card leaves `image_` empty, and an image that is not kept has lost its name once
    // mounted.
    if (other.image_.empty() || !other.keepImage_) {
        return "no image to copy";
    }
    std::string pattern = "/tmp/zelumbar-exfat-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return "cannot create a work folder in /tmp";
    }
    // Set before the copy, so that the destructor clears the folder away if a later step fails.
    workFolder_ = pattern;
    image_ = workFolder_ + "/image";
    mountPoint_ = workFolder_ + "/mnt";
    // Through the page cache, as the card's device is written: what the daemon has written.
    if (!Run({"cp", "--sparse=always", other.image_, image_}) ||
        mkdir(mountPoint_.c_str(), 0700) != 0) {
        return "cannot copy the image";
    }
    // Both the loop device and the mount are read-only, so mounting cannot alter the copied state.
    if (std::string whyNot = Attach(true); !whyNot.empty()) {
        return whyNot;
    }
    return MountDevice(true);
}

bool TExfatMount::KillDaemon() {
    // The daemon is the process whose arguments name the mount point.
    bool killed = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        // Skips entries such as "self" and "meminfo", so stoi sees digits only, and skips the test
        // process itself.
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(pid) == getpid()) {
            continue;
        }
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        const std::string line(std::istreambuf_iterator<char>(file), {});
        // Arguments in cmdline each end in a zero byte. With one on both sides the mount point
        // matches only as a whole argument: ".../mnt" does not match ".../mnt2". A process that
        // has ended meanwhile reads as an empty line.
        if (line.find(std::string(1, '\0') + mountPoint_ + '\0') != std::string::npos &&
            line.find("exfat") != std::string::npos) {
            // kill stands first so that it runs for each match, also after an earlier success.
            killed = kill(std::stoi(pid), SIGKILL) == 0 || killed;
        }
    }
    return killed;
}

bool TExfatMount::Unmount() {
    if (!mounted_) {
        return true;
    }
    // 50 tries with 100000 microseconds between them give about five seconds of waiting.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Run({"umount", mountPoint_})) {
            mounted_ = false;
            return true;
        }
        usleep(100000); // a killed daemon takes a moment to let the device go
    }
    // A lazy unmount takes the mount out of the folder tree at once, even while it is busy.
    mounted_ = !Run({"umount", "--lazy", mountPoint_});
    return !mounted_;
}

// Needs an earlier Mount with `keepImage` and an Unmount. `device_` gets the new loop device,
// while `mountPoint_` stays, so paths built from it hold again.
std::string TExfatMount::Remount() {
    if (std::string whyNot = Attach(false); !whyNot.empty()) {
        return whyNot;
    }
    return MountDevice(false);
}

// The mount goes first, as it keeps the device and the mount point busy. rmdir removes empty
// folders only, so it cannot delete files on a volume that is still mounted.
TExfatMount::~TExfatMount() {
    if (mounted_ && !Run({"umount", mountPoint_})) {
        Run({"umount", "--lazy", mountPoint_});
    }
    if (attached_) {
        Run({"losetup", "--detach", device_});
    }
    if (!workFolder_.empty()) {
        unlink(image_.c_str());
        rmdir(mountPoint_.c_str());
        rmdir(workFolder_.c_str());
    }
}

namespace {

// There is one slot for the saved pointer, so only one guard may live at a time: a second would
// save the replacement itself, which would then call itself without end.
int (*OpenBeforeProbeHeld)(int, const char*, int, ...) = nullptr;

int OpenProbeUnderItsOwnName(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    // As with openat, the caller passes a mode only along with O_CREAT; reading one that is not
    // there is undefined.
    const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    std::string name = path;
    if (IsCaseProbe(name)) {
        for (char& c : name) {
            // Only ASCII capitals change, 'A' (65) to 'a' (97); the bytes of UTF-8 letters stay as
            // they are.
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        }
    }
    return OpenBeforeProbeHeld(folder, name.c_str(), flags, mode);
}

} // namespace

TCaseProbeHeldUnderItsOwnName::TCaseProbeHeldUnderItsOwnName() {
    OpenBeforeProbeHeld = SystemCalls.openat;
    SystemCalls.openat = OpenProbeUnderItsOwnName;
}

TCaseProbeHeldUnderItsOwnName::~TCaseProbeHeldUnderItsOwnName() {
    // Whatever else replaces openat during the guard's life must be undone before this, or its
    // pointer is overwritten here.
    SystemCalls.openat = OpenBeforeProbeHeld;
}
