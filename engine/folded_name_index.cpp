#include "engine/folded_name_index.h"

#include <cstring>
#include <functional>

namespace {

constexpr std::size_t kFirstSize = 1024;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// 32 bits of MurmurHash3's 64-bit finaliser: every bit of `value` moves every bit of these.
std::uint32_t Mixed(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    value ^= value >> 33;
    return static_cast<std::uint32_t>(value);
}

// Where a name's probe begins. Names alike but for the number they end with (img_0001.jpg,
// img_0002.jpg and on) begin theirs in eight neighbouring slots, a cache line's worth, so that a
// run renaming a camera's photos in order meets the slots of eight files in the memory of one:
// the kernel's own work in each rename pushes the index out of the caches. Those groups of eight,
// and the names without a number, are spread as any hash spreads them.
std::uint32_t ProbeStart(std::string_view folded) {
    std::size_t end = folded.size();
    while (end > 0 && !IsDigit(folded[end - 1])) {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && IsDigit(folded[start - 1])) {
        --start;
    }
    const std::hash<std::string_view> hash;
    if (start == end || end - start > 9) {
        return Mixed(hash(folded));
    }
    std::uint32_t number = 0;
    for (std::size_t at = start; at < end; ++at) {
        number = number * 10 + static_cast<std::uint32_t>(folded[at] - '0');
    }
    // The number's length is part of what is alike: img_1 and img_01 are two names.
    const std::uint64_t alike =
        hash(folded.substr(0, start)) ^ (hash(folded.substr(end)) * 31 + (end - start));
    return (Mixed(alike ^ (number >> 3)) << 3) | (number & 7);
}

// A record of names_: the count, the length, then the bytes of the folded name.
constexpr std::size_t kCountSize = sizeof(std::int32_t);
constexpr std::size_t kHeaderSize = kCountSize + sizeof(std::uint16_t);

} // namespace

std::uint16_t TFoldedNameIndex::LengthAt(std::uint32_t offset) const {
    std::uint16_t length = 0;
    std::memcpy(&length, names_.data() + offset + kCountSize, sizeof length);
    return length;
}

std::string_view TFoldedNameIndex::NameAt(std::uint32_t offset) const {
    return {names_.data() + offset + kHeaderSize, LengthAt(offset)};
}

std::int32_t TFoldedNameIndex::CountAt(std::uint32_t offset) const {
    std::int32_t count = 0;
    std::memcpy(&count, names_.data() + offset, sizeof count);
    return count;
}

void TFoldedNameIndex::SetCountAt(std::uint32_t offset, std::int32_t count) {
    std::memcpy(names_.data() + offset, &count, sizeof count);
}

// The slot that holds `folded`, else the free slot that ends its probe; never full.
std::size_t TFoldedNameIndex::Find(std::string_view folded, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const TSlot& slot = slots_[at];
        if (slot.nameOffset == kFree || (slot.hash == hash && NameAt(slot.nameOffset) == folded)) {
            return at;
        }
    }
}

THashedName TFoldedNameIndex::Hashed(std::string_view folded) {
    return {folded, ProbeStart(folded)};
}

void TFoldedNameIndex::Prefetch(const THashedName& name) const {
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[name.hash & (slots_.size() - 1)]);
    }
}

std::int32_t TFoldedNameIndex::Count(const THashedName& name) const {
    if (slots_.empty()) {
        return 0;
    }
    const TSlot& slot = slots_[Find(name.folded, name.hash)];
    return slot.nameOffset == kFree ? 0 : CountAt(slot.nameOffset);
}

// Writes a record with the count 1 and gives its offset.
std::uint32_t TFoldedNameIndex::Store(std::string_view folded) {
    // Folding at most triples a name's length; the kernel takes names of a few hundred bytes.
    const auto length = static_cast<std::uint16_t>(folded.size());
    const std::int32_t one = 1;
    std::uint32_t offset = 0;
    if (freedOffset_ != kFree && LengthAt(freedOffset_) >= length) {
        offset = freedOffset_;
        freedOffset_ = kFree;
        deadBytes_ -= kHeaderSize + length; // what is left of the old bytes stays dead
    } else {
        if (2 * deadBytes_ > names_.size()) {
            CompactNames(); // every slot keeps its name; the slot being filled holds none yet
        }
        offset = static_cast<std::uint32_t>(names_.size());
        names_.resize(names_.size() + kHeaderSize + length);
    }
    char* record = names_.data() + offset;
    std::memcpy(record, &one, sizeof one);
    std::memcpy(record + kCountSize, &length, sizeof length);
    std::memcpy(record + kHeaderSize, folded.data(), length);
    return offset;
}

void TFoldedNameIndex::Add(const THashedName& name) {
    // At most half full: probes stay short and always end at a free slot.
    if (2 * (used_ + 1) > slots_.size()) {
        Grow();
    }
    const auto [folded, hash] = name;
    TSlot& slot = slots_[Find(folded, hash)];
    if (slot.nameOffset != kFree) {
        SetCountAt(slot.nameOffset, CountAt(slot.nameOffset) + 1);
        return;
    }
    slot = {hash, Store(folded)};
    ++used_;
}

void TFoldedNameIndex::Remove(const THashedName& name) {
    if (slots_.empty()) {
        return;
    }
    std::size_t hole = Find(name.folded, name.hash);
    const std::uint32_t offset = slots_[hole].nameOffset;
    if (offset == kFree) {
        return;
    }
    const std::int32_t count = CountAt(offset) - 1;
    SetCountAt(offset, count);
    if (count > 0) {
        return;
    }
    deadBytes_ += kHeaderSize + LengthAt(offset);
    freedOffset_ = offset;
    // Shift back every later name of the cluster that may move into the hole, so that each
    // stays reachable from its home slot without a marker left behind.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = (hole + 1) & mask; slots_[at].nameOffset != kFree; at = (at + 1) & mask) {
        const std::size_t home = slots_[at].hash & mask;
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole].nameOffset = kFree;
    --used_;
}

void TFoldedNameIndex::Grow() {
    if (2 * deadBytes_ > names_.size()) {
        CompactNames();
    }
    std::vector<TSlot> old(slots_.empty() ? kFirstSize : slots_.size() * 2, TSlot{0, kFree});
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const TSlot& slot : old) {
        if (slot.nameOffset == kFree) {
            continue;
        }
        std::size_t at = slot.hash & mask;
        while (slots_[at].nameOffset != kFree) {
            at = (at + 1) & mask;
        }
        slots_[at] = slot;
    }
}

// Drops the records of names no entry holds any more.
void TFoldedNameIndex::CompactNames() {
    std::string kept;
    kept.reserve(names_.size() - deadBytes_);
    for (TSlot& slot : slots_) {
        if (slot.nameOffset == kFree) {
            continue;
        }
        const std::size_t size = kHeaderSize + LengthAt(slot.nameOffset);
        const auto offset = static_cast<std::uint32_t>(kept.size());
        kept.append(names_, slot.nameOffset, size);
        slot.nameOffset = offset;
    }
    names_.swap(kept);
    deadBytes_ = 0;
    freedOffset_ = kFree;
}
