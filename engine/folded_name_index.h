// The folded names of one folder's entries, counted: which names a rename would collide with.
// A flat table, because a run looks up two names per file among up to hundreds of thousands:
// a node map spent a third of the run's own time in cache misses, and Abseil's flat_hash_map,
// with a std::string per slot, used 4 MiB more at 100 000 names and ran 3 to 5 % slower on tmpfs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A folded name with where its probe begins, worked out once for the look-ups of one rename.
struct THashedName {
    std::string_view folded;
    std::uint32_t hash;
};

class TFoldedNameIndex {
public:
    static THashedName Hashed(std::string_view folded);

    // How many entries fold to `folded`.
    std::int32_t Count(const THashedName& name) const;
    void Add(const THashedName& name);
    // Forgets one entry of `folded`, if there is one.
    void Remove(const THashedName& name);
    // Starts loading the slot where `folded` begins its probe: two names looked up one after
    // the other then wait for memory once, not twice.
    void Prefetch(const THashedName& name) const;

    std::int32_t Count(std::string_view folded) const { return Count(Hashed(folded)); }
    void Add(std::string_view folded) { Add(Hashed(folded)); }
    void Remove(std::string_view folded) { Remove(Hashed(folded)); }
    void Prefetch(std::string_view folded) const { Prefetch(Hashed(folded)); }
    // The bytes that the names take, records of removed names included.
    std::size_t StoredBytes() const { return names_.size(); }

private:
    // Open addressing with linear probing; a removed name is shifted out, so that no slot is
    // ever spent on a name no entry holds and a run of renames keeps the table's size.
    struct TSlot {
        std::uint32_t hash;       // low bits of the name's hash, enough to find its home slot
        std::uint32_t nameOffset; // into names_: the count, the length, the bytes; kFree if none
    };
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;

    std::size_t Find(std::string_view folded, std::uint32_t hash) const;
    std::uint16_t LengthAt(std::uint32_t offset) const;
    std::string_view NameAt(std::uint32_t offset) const;
    std::int32_t CountAt(std::uint32_t offset) const;
    void SetCountAt(std::uint32_t offset, std::int32_t count);
    std::uint32_t Store(std::string_view folded);
    void Grow();
    void CompactNames();

    std::vector<TSlot> slots_;
    std::string names_;
    std::size_t used_ = 0;
    // The record of the name removed last, which the next added name takes when it fits: a
    // rename removes one name and adds one. A longer name does not fit and is stored at the
    // end; once half the store is records of removed names it is compacted, so a run of
    // renames keeps the store within twice the bytes of the names the folder holds.
    std::uint32_t freedOffset_ = kFree;
    std::size_t deadBytes_ = 0;
};
