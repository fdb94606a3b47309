/*
 * Builds small photo and movie files in memory as byte strings, each carrying a shot time. Entries
 * made by Ascii, Long and Shot go into a TIFF block, which Jpeg wraps in an Exif segment and Heif
 * stores as an item in its media data; Movie instead carries seconds since 1904 in its header box.
 * Sizes and offsets precede the bytes they describe, so inner parts are built or measured first.
 * Forced values in the layouts replace only the written number, so a file can contradict its own
 * contents.
 */
#include "shot_time_fixtures.h"

#include <algorithm>
#include <ctime>

namespace shot_fixtures {
namespace {

struct TWriter {
    bool big = false;
    std::string bytes;

    void Put(std::uint64_t value, int length) {
        for (int i = 0; i < length; ++i) {
            // 0x1234 in two bytes gives 12 34 when big, 34 12 otherwise. Bits above the given
            // length are dropped.
            const int shift = big ? (length - 1 - i) * 8 : i * 8;
            bytes.push_back(static_cast<char>(value >> shift & 0xFF));
        }
    }
    void Put16(std::uint64_t value) { Put(value, 2); }
    void Put32(std::uint64_t value) { Put(value, 4); }
};

std::string BigEndian(std::uint64_t value, int length) {
    TWriter writer{true, {}};
    writer.Put(value, length);
    return writer.bytes;
}

// Must round exactly as PutIfd does, since Tiff places the Exif IFD by this sum: a text of 5 bytes
// takes 6, one of 4 or fewer takes none here.
std::size_t OutOfLineBytes(const std::vector<TIfdEntry>& entries) {
    std::size_t bytes = 0;
    for (const TIfdEntry& entry : entries) {
        if (entry.type == 2 && entry.text.size() > 4)
            bytes += (entry.text.size() + 1) & ~std::size_t{1};
    }
    return bytes;
}

std::size_t IfdBytes(const std::vector<TIfdEntry>& entries) {
    return 2 + 12 * entries.size() + 4 + OutOfLineBytes(entries);
}

// Writes an IFD at the writer's end (its offset from the TIFF header is the size so far).
void PutIfd(TWriter& out, std::vector<TIfdEntry> entries, std::uint32_t next) {
    // TIFF wants entries in ascending tag order. The vector is a copy, so the caller's order
    // stays.
    std::sort(entries.begin(), entries.end(),
              [](const TIfdEntry& a, const TIfdEntry& b) { return a.tag < b.tag; });
    const std::size_t start = out.bytes.size();
    // Where the first long text will land: past the count, the 12-byte entries and the next-IFD
    // offset. One entry in an IFD at 8 gives 8 + 2 + 12 + 4 = 26.
    std::size_t data = start + 2 + 12 * entries.size() + 4;
    std::string values;
    out.Put16(entries.size());
    for (const TIfdEntry& entry : entries) {
        out.Put16(entry.tag);
        out.Put16(entry.type);
        out.Put32(entry.count);
        if (entry.type != 2) {
            if (entry.type == 3) {
                // A short sits in the first two bytes of the four-byte field in either byte order;
                // written as a 32-bit number it would land in the wrong half of a big-endian file.
                out.Put16(entry.number);
                out.Put16(0);
            } else {
                out.Put32(entry.number);
            }
        } else if (entry.text.size() <= 4) {
            out.bytes += entry.text;
            out.bytes.append(4 - entry.text.size(), '\0');
        } else {
            out.Put32(data);
            std::string value = entry.text;
            // Padding keeps the next value on an even offset; the entry's count, already written,
            // leaves the pad out.
            if (value.size() % 2)
                value.push_back('\0');
            values += value;
            data += value.size();
        }
    }
    out.Put32(next);
    out.bytes += values;
}

} // namespace

TIfdEntry Ascii(std::uint16_t tag, const std::string& text) {
    TIfdEntry entry;
    entry.tag = tag;
    entry.type = 2;
    // The closing NUL is part of the value and of its count: a date of 19 characters counts 20.
    entry.text = text + '\0';
    entry.count = static_cast<std::uint32_t>(entry.text.size());
    return entry;
}

TIfdEntry Long(std::uint16_t tag, std::uint32_t number) {
    TIfdEntry entry;
    entry.tag = tag;
    entry.type = 4;
    entry.count = 1;
    entry.number = number;
    return entry;
}

std::vector<TIfdEntry> Shot(const std::string& dateTime, const std::string& subSeconds,
                            const std::string& offset) {
    std::vector<TIfdEntry> entries{Ascii(kDateTimeOriginal, dateTime)};
    if (!subSeconds.empty())
        entries.push_back(Ascii(kSubSecTimeOriginal, subSeconds));
    if (!offset.empty())
        entries.push_back(Ascii(kOffsetTimeOriginal, offset));
    return entries;
}

std::string Tiff(const TTiff& layout) {
    TWriter out{layout.bigEndian, {}};
    // A given magic changes these bytes only; numbers still follow bigEndian. The offsets below
    // assume it is four bytes long.
    out.bytes = layout.magic.empty()
                    ? (layout.bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4))
                    : layout.magic;
    const std::uint32_t ifd0 = static_cast<std::uint32_t>(8 + layout.afterHeader.size());
    out.Put32(ifd0);
    out.bytes += layout.afterHeader;
    std::vector<TIfdEntry> first = layout.ifd0;
    const bool withExif = !layout.exif.empty() || layout.exifPointerToIfd0;
    // The pointer goes in with 0 first, because its own 12 bytes shift the Exif IFD it points to.
    // With no other entries and IFD0 at 8, that IFD starts at 8 + 18 = 26. PutIfd sorts a copy, so
    // the pointer is still last here when it is filled in.
    if (withExif)
        first.push_back(Long(0x8769, 0));
    const std::uint32_t exif =
        layout.exifPointerToIfd0 ? ifd0 : static_cast<std::uint32_t>(ifd0 + IfdBytes(first));
    if (withExif)
        first.back().number = exif;
    // Giving IFD0 its own offset as the next one makes the chain a loop.
    PutIfd(out, first, layout.ifd0NextToItself ? ifd0 : 0);
    if (!layout.exif.empty() && !layout.exifPointerToIfd0)
        PutIfd(out, layout.exif, 0);
    return out.bytes;
}

std::string PlainJpeg() {
    return Jpeg("");
}

std::string Jpeg(const std::string& tiff, int paddingSegments) {
    std::string jpeg("\xFF\xD8", 2);
    auto segment = [&jpeg](unsigned char marker, const std::string& payload) {
        jpeg += '\xFF';
        jpeg += static_cast<char>(marker);
        // The length counts its own two bytes but not the marker, so a payload may have at most
        // 65533 bytes.
        jpeg += BigEndian(payload.size() + 2, 2);
        jpeg += payload;
    };
    segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
    // Each padding segment moves the Exif data 60004 bytes further into the file.
    for (int i = 0; i < paddingSegments; ++i)
        segment(0xE2, std::string(60000, static_cast<char>('a' + i)));
    if (!tiff.empty())
        segment(0xE1, std::string("Exif\0\0", 6) + tiff);
    // One 8×8 block: the quantiser all ones, one Huffman code "0" for DC difference 0 and one
    // for the end of block, so the scan is the bits 00 filled up with ones.
    segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    segment(0xC0, std::string("\x08\0\x01\0\x01\x01\x01\x11\0", 9));
    // A Huffman table body: one code of length 1, none of lengths 2 to 16, then its symbol 0. The
    // byte put before it selects the DC (0x00) or AC (0x10) table.
    const std::string oneCode = std::string(1, '\x01') + std::string(15, '\0') + '\0';
    segment(0xC4, std::string(1, '\0') + oneCode);
    segment(0xC4, std::string(1, '\x10') + oneCode);
    segment(0xDA, std::string("\x01\x01\0\0\x3F\0", 6));
    jpeg += "\x3F\xFF\xD9";
    return jpeg;
}

// The size covers the header too. A large box writes 1 in the 32-bit field and the real size in 8
// bytes after the type, so its header takes 16 bytes, not 8.
std::string BoxHeader(const std::string& type, std::uint64_t size, bool large) {
    return large ? BigEndian(1, 4) + type + BigEndian(size, 8) : BigEndian(size, 4) + type;
}

namespace {

std::string Box(const std::string& type, const std::string& body) {
    return BoxHeader(type, body.size() + 8) + body;
}

// The version fills the top byte of the four, leaving the 24 flag bits zero.
std::string FullBox(const std::string& type, int version, const std::string& body) {
    return Box(type, BigEndian(static_cast<std::uint64_t>(version) << 24, 4) + body);
}

} // namespace

std::string Heif(const THeif& layout) {
    const std::string ftyp = Box("ftyp", layout.brand + BigEndian(0, 4) + "mif1" + layout.brand);
    const std::string hdlr =
        FullBox("hdlr", 0, BigEndian(0, 4) + "pict" + std::string(12, '\0') + '\0');
    std::string iinf, exifItem;
    if (!layout.tiff.empty()) {
        iinf = FullBox("iinf", 0,
                       BigEndian(1, 2) + FullBox("infe", 2,
                                                 BigEndian(1, 2) + BigEndian(0, 2) + "Exif" +
                                                     std::string(1, '\0')));
        // The leading 6 is the distance from the end of that field to the TIFF header, over the
        // "Exif" mark and its two zeros.
        exifItem = BigEndian(6, 4) + std::string("Exif\0\0", 6) + layout.tiff;
    }
    // iloc: offsets and lengths of 4 bytes, no base offset; one item with one extent.
    auto iloc = [&](std::uint64_t offset) {
        std::string body = std::string("\x44\x00", 2) + BigEndian(1, 2) + BigEndian(1, 2);
        if (layout.ilocVersion >= 1)
            body += BigEndian(0, 2); // construction method: a place in the file
        body += BigEndian(0, 2) + BigEndian(1, 2) + BigEndian(offset, 4) +
                BigEndian(layout.forcedExifLength ? layout.forcedExifLength : exifItem.size(), 4);
        return FullBox("iloc", layout.ilocVersion, body);
    };
    // The offset has a fixed width, so a meta box built with 0 is as long as the final one. With
    // an ftyp of 24 bytes, a meta of 200 and 100 image bytes, the item starts at 24 + 200 + 8 +
    // 100 = 332.
    const std::size_t metaBytes = FullBox("meta", 0, hdlr + iinf + iloc(0)).size();
    const std::uint64_t exifOffset = ftyp.size() + metaBytes + 8 + layout.imageBytes;
    const std::string meta = FullBox("meta", 0, hdlr + iinf + iloc(exifOffset));
    return ftyp + meta + Box("mdat", std::string(layout.imageBytes, '\x55') + exifItem);
}

std::string Movie(const TMovie& layout) {
    // Version 1 widens both times and the duration to 8 bytes, while the time scale stays at 4;
    // 5000 units at 1000 a second make 5 seconds.
    std::string mvhdBody = layout.version == 1
                               ? BigEndian(layout.created, 8) + BigEndian(layout.created + 60, 8) +
                                     BigEndian(1000, 4) + BigEndian(5000, 8)
                               : BigEndian(layout.created, 4) + BigEndian(layout.created + 60, 4) +
                                     BigEndian(1000, 4) + BigEndian(5000, 4);
    mvhdBody += BigEndian(0x00010000, 4) + BigEndian(0x0100, 2) + std::string(10, '\0') +
                std::string(36, '\0') + std::string(24, '\0') + BigEndian(2, 4);
    std::string mvhd = FullBox("mvhd", layout.version, mvhdBody);
    // Only the written size changes; moov below is still measured from the real bytes. Zero keeps
    // the true size.
    if (layout.forcedMvhdSize)
        mvhd.replace(0, 4, BigEndian(layout.forcedMvhdSize, 4));
    std::string moov = Box("moov", mvhd + Box("udta", std::string(20, 'u')));
    if (layout.forcedMoovSize)
        moov.replace(0, 4, BigEndian(layout.forcedMoovSize, 4));
    const std::string media(layout.mediaBytes, '\x77');
    const std::string mdat = layout.largeMdatSize
                                 ? BoxHeader("mdat", media.size() + 16, true) + media
                                 : Box("mdat", media);
    std::string movie = layout.brand.empty()
                            ? Box("wide", "")
                            : Box("ftyp", layout.brand + BigEndian(0x200, 4) + layout.brand);
    // The moov holds no offsets into the media, so either order works without adjusting it.
    movie += layout.moovFirst ? moov + mdat : mdat + moov;
    return movie;
}

std::uint64_t Seconds1904(int year, int month, int day, int hour, int minute, int second) {
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC, whatever the machine's time zone, and counts from 1970; the
    // constant is the seconds from 1904 to 1970, so 1970-01-01 00:00:00 gives exactly 2082844800.
    return static_cast<std::uint64_t>(timegm(&utc) + 2082844800LL);
}

} // namespace shot_fixtures
