#include "window/graphical_session.h"

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

const char kNoGraphicalSessionText[] =
    "Зелумбару нужен графический сеанс (X11 или Wayland), чтобы открыть окно. "
    "Зелумбар needs a graphical session (X11 or Wayland) to open its window.\n";

namespace {

// Qt reads the platform from its -platform argument first, then from QT_QPA_PLATFORM.
std::string RequestedPlatforms(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform") {
            return argv[i + 1];
        }
    }
    const char* variable = std::getenv("QT_QPA_PLATFORM");
    return variable != nullptr ? variable : "";
}

// The same call as Qt's xcb plugin makes, so DISPLAY's forms (a socket, a host over TCP, ssh's
// forwarding) and the authorisation are judged as Qt will judge them.
bool XServerAnswers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// libwayland's rule: WAYLAND_SOCKET is a connection handed over already; otherwise
// WAYLAND_DISPLAY (wayland-0 when unset) names a socket in XDG_RUNTIME_DIR, or is a path itself.
bool WaylandCompositorAnswers() {
    if (std::getenv("WAYLAND_SOCKET") != nullptr) {
        return true;
    }
    const char* display = std::getenv("WAYLAND_DISPLAY");
    std::string path = display != nullptr && *display != '\0' ? display : "wayland-0";
    if (path.front() != '/') {
        const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
        if (runtimeFolder == nullptr || *runtimeFolder == '\0') {
            return false;
        }
        path = std::string(runtimeFolder) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socketDescriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketDescriptor < 0) {
        return false;
    }
    const bool answers =
        connect(socketDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socketDescriptor);
    return answers;
}

} // namespace

bool GraphicalSessionReachable(int argc, char** argv) {
    const std::string platforms = RequestedPlatforms(argc, argv);
    if (platforms.empty()) {
        return XServerAnswers() || WaylandCompositorAnswers();
    }
    // "name:options;fallback;...": Qt tries the names in turn.
    std::string_view rest = platforms;
    while (!rest.empty()) {
        const std::string_view entry = rest.substr(0, rest.find(';'));
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name == "xcb") {
            if (XServerAnswers()) {
                return true;
            }
        } else if (name.starts_with("wayland")) {
            if (WaylandCompositorAnswers()) {
                return true;
            }
        } else if (!name.empty()) {
            return true;
        }
    }
    return false;
}
