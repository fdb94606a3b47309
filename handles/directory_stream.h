// An owned directory stream, made from a descriptor of the folder: closedir runs when its owner
// goes, so no way out of a function leaks the stream or the descriptor under it.
#pragma once

#include "handles/file_descriptor.h"

#include <dirent.h>

class TDirectoryStream {
public:
    TDirectoryStream() = default;
    using TOpen = DIR* (*)(int folder);
    // Takes `folder` over; on success the stream owns it, on failure it is closed here. `open`
    // stands for fdopendir where a caller makes it fail in its tests.
    explicit TDirectoryStream(TFileDescriptor folder, TOpen open = fdopendir) {
        if (!folder.Valid()) {
            return;
        }
        stream_ = open(folder.Get());
        if (stream_ != nullptr) {
            folder.Release(); // closedir closes it
        }
    }
    // A stream of its own over the folder `folder` names, which stays open for its caller; the
    // copy shares the file position of `folder`, so the caller rewinds when it wants the start.
    static TDirectoryStream Duplicate(int folder, TOpen open = fdopendir) {
        return TDirectoryStream(DuplicateDescriptor(folder), open);
    }
    ~TDirectoryStream() { Reset(); }
    TDirectoryStream(TDirectoryStream&& other) noexcept : stream_(other.stream_) {
        other.stream_ = nullptr;
    }
    TDirectoryStream& operator=(TDirectoryStream&& other) noexcept {
        if (this != &other) {
            Reset();
            stream_ = other.stream_;
            other.stream_ = nullptr;
        }
        return *this;
    }
    TDirectoryStream(const TDirectoryStream&) = delete;
    TDirectoryStream& operator=(const TDirectoryStream&) = delete;

    bool Valid() const { return stream_ != nullptr; }
    DIR* Get() const { return stream_; }
    int Descriptor() const { return stream_ != nullptr ? dirfd(stream_) : -1; }
    // The next entry, or nullptr at the end or on an error (errno tells which).
    const dirent* Next() const { return readdir(stream_); }
    void Rewind() const { rewinddir(stream_); }
    void Reset() {
        if (stream_ != nullptr) {
            closedir(stream_);
            stream_ = nullptr;
        }
    }

private:
    DIR* stream_ = nullptr;
};
