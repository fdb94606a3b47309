// The shot time reader over any bytes, as a regular file in memory: it must end, give a date
// only with sane fields, and hold no more memory than libFuzzer's limit allows (run it with
// -malloc_limit_mb=64 to see that no length field in a file becomes an allocation).
#include "shot_time/shot_time.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int file = memfd_create("shot", MFD_CLOEXEC);
    if (file < 0)
        std::abort();
    for (std::size_t written = 0; written < size;) {
        const ssize_t wrote = write(file, data + written, size - written);
        if (wrote <= 0)
            std::abort();
        written += static_cast<std::size_t>(wrote);
    }
    const std::optional<TShotTime> time = ReadShotTimeOf(file);
    close(file);
    if (time &&
        (time->month < 1 || time->month > 12 || time->day < 1 || time->day > 31 || time->hour < 0 ||
         time->hour > 23 || time->minute < 0 || time->minute > 59 || time->second < 0 ||
         time->second > 60 || time->milliseconds < 0 || time->milliseconds > 999))
        std::abort();
    return 0;
}
