#include "engine/process_identity.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// Past the table of system calls: /proc is the kernel's, not a folder the runs touch.
std::uint64_t ProcessStartTime(std::int64_t processId) {
    std::ifstream file("/proc/" + std::to_string(processId) + "/stat");
    std::string stat;
    std::getline(file, stat);
    // The name in parentheses may hold spaces and parentheses itself: count from the last ')'.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return 0;
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        if (number == 22) {
            std::uint64_t start = 0;
            const auto [end, error] =
                std::from_chars(field.data(), field.data() + field.size(), start);
            return error == std::errc() && end == field.data() + field.size() ? start : 0;
        }
    }
    return 0;
}

TProcessIdentity ThisProcess() {
    const std::int64_t id = getpid();
    return {id, ProcessStartTime(id)};
}
