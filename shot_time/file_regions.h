// A regular file read for its metadata: its head read once into memory and grown when a format
// needs more, other small regions read where a format points, never the whole of a large file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class TFileRegions {
public:
    // The largest region Read hands out; a format that asks for more gets nothing.
    static constexpr std::size_t kMaxRegion = 1 << 20;

    // `file` must be a regular file of `size` bytes; it stays open for as long as this lives.
    TFileRegions(int file, std::int64_t size) : file_(file), size_(size) {}

    std::int64_t Size() const { return size_; }
    // The file's first `length` bytes (at most kMaxRegion; fewer in a shorter file), read on
    // the first call that asks for them. A longer head than before ends earlier views.
    std::string_view Head(std::size_t length);
    // The `length` bytes at `offset`: from the head when it holds them, else read into a
    // buffer of their own that the next Read reuses. Empty when the file holds fewer bytes
    // there, or when `length` is over kMaxRegion.
    std::string_view Read(std::int64_t offset, std::size_t length);

private:
    // Bytes read from the file; not cleared before, as they are read over at once.
    struct TBuffer {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::string_view View() const { return {bytes.get(), size}; }
    };
    bool ReadAt(std::int64_t offset, char* into, std::size_t length);

    int file_;
    std::int64_t size_;
    TBuffer head_;
    TBuffer region_;
    std::size_t regionCapacity_ = 0;
};
