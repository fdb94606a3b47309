// The shot time read from real files in a temporary folder: one small file per format with the
// date each must give, files without a date, damaged and hostile ones, files that are not
// regular, and many files read at once from several threads. The local time zone is
// Europe/Berlin, whose summer time tells a local clock from UTC and from a fixed offset.
#include "shot_time/civil_time.h"
#include "shot_time/folder_shot_times.h"
#include "shot_time/shot_time.h"
#include "shot_time/shot_time_names.h"
#include "shot_time_fixtures.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace shot_fixtures;

namespace {

// Gives a test its own new folder and deletes it with all its contents when the object goes out of
// scope, also when an ASSERT leaves the test early. Tests can therefore reuse file names such as
// "photo.jpg" without meeting each other's files.
class TScratchFolder {
public:
    TScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "zelumbar-shot-XXXXXX").string();
        // mkdtemp writes the chosen letters over the six X in the buffer itself, so it needs
        // writable memory, and the same string then holds the folder's real path.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a scratch folder");
        path_ = pattern;
    }
    ~TScratchFolder() {
        // The overload with an error code does not throw on a file system error. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Returns the name, not the path, so that the result can go straight into Read or a request.
    // The stream is a temporary that is flushed and closed at the end of its statement, so the
    // bytes are in the file before the caller reads it. A file of that name is emptied first,
    // which the truncation test relies on when it writes "cut" again and again.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
        return name;
    }
    std::optional<TShotTime> Read(const std::string& name) const {
        return ReadShotTime(AT_FDCWD, path_ + "/" + name);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// "YYYY-MM-DD HH:MM:SS" of a wall clock.
std::string WallClock(const TShotTime& time) {
    // A date with a four-digit year takes 19 characters and the closing zero. The narrow integer
    // fields of TShotTime are promoted to int when passed here, so %d fits them.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

// Reads the text as UTC: timegm ignores TZ, so the expected moment does not pass through the local
// zone rules that the tests are checking. The struct starts zeroed because strptime sets only the
// fields it parses.
std::int64_t UtcSeconds(const std::string& text) {
    std::tm utc{};
    strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &utc);
    return timegm(&utc);
}

// Declared ahead because JpegShot calls it before its definition; the default argument may stand
// in this declaration only.
std::string ExifTiff(const std::vector<TIfdEntry>& exif, bool bigEndian = false);

// Wraps the same TIFF block that ExifTiff gives alone, so one list of entries can test both the
// JPEG and the plain TIFF way in.
std::string JpegShot(const std::vector<TIfdEntry>& exif, bool bigEndian = false) {
    return Jpeg(ExifTiff(exif, bigEndian));
}

std::string ExifTiff(const std::vector<TIfdEntry>& exif, bool bigEndian) {
    TTiff tiff;
    tiff.bigEndian = bigEndian;
    tiff.exif = exif;
    return Tiff(tiff);
}

// Builds a TIFF-like raw file from the parts in which the formats differ: the magic, the bytes
// after the header and the entries of IFD0. An empty date leaves the Exif entries unset, which
// tiff_without_exif uses to get a file with a maker but no date.
std::string RawShot(const std::string& magic, bool bigEndian, const std::string& afterHeader,
                    std::vector<TIfdEntry> ifd0, const std::string& date) {
    TTiff tiff;
    tiff.bigEndian = bigEndian;
    tiff.magic = magic;
    tiff.afterHeader = afterHeader;
    tiff.ifd0 = std::move(ifd0);
    if (!date.empty())
        tiff.exif = Shot(date);
    return Tiff(tiff);
}

// The way the brief's "written by the library itself" fixture is made: Exiv2 adds the Exif.
std::string JpegWrittenByExiv2(const std::string& date) {
    // The bytes need a name that outlives the image: Exiv2's memory reader works on the caller's
    // buffer and copies it only when it first writes.
    const std::string plain = PlainJpeg();
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(plain.data()),
                                           static_cast<long>(plain.size()));
    Exiv2::ExifData exif;
    exif["Exif.Photo.DateTimeOriginal"] = date;
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // read starts at the current position, so the stream goes back to its beginning first. The
    // size is asked after writeMetadata, when it includes the added Exif.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
    // The length is given because the JPEG contains zero bytes, at which a string made from the
    // pointer alone would end.
    return std::string(reinterpret_cast<const char*>(written.pData_),
                       static_cast<std::size_t>(written.size_));
}

// `ftyp`, `free` boxes of 8 bytes, then `moov` with the creation time 2022-12-31 21:30 UTC.
std::string MoovAfterEmptyBoxes(int boxes) {
    TMovie movie;
    movie.created = Seconds1904(2022, 12, 31, 21, 30, 0);
    const std::string whole = Movie(movie);
    // find gives the place of the box's type, and the four-byte size stands just before it, so the
    // box begins 4 bytes earlier. The file is split there: what precedes moov, then the inserted
    // boxes, then moov with all that follows it.
    std::string file = whole.substr(0, whole.find("moov") - 4);
    for (int i = 0; i < boxes; ++i)
        file += BoxHeader("free", 8);
    return file + whole.substr(whole.find("moov") - 4);
}

// One dated file and what must be read from it. The bytes come from a function, so they are built
// when a test asks for them and not while the table is set up; the truncation test calls the same
// functions again.
struct TDatedCase {
    const char* name;
    std::function<std::string()> make;
    const char* wallClock; // as the file's clock read
    int milliseconds;
    const char* utc; // the moment
};

// The case's name, not its bytes: ctest takes the printed parameter into the test's name.
void PrintTo(const TDatedCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

// The wall clock and the moment are given apart because either may be the one stored. An Exif date
// without an offset is a Berlin clock: 10:20:30 in July is 08:20:30 UTC, 23:59:59 in January is
// 22:59:59. An offset in the file replaces the zone: 12:00 at +09:00 is 03:00 UTC. A movie stores
// UTC, so there the clock is derived. Sub-seconds are a decimal fraction: "25" is 250 ms and "5"
// is 500 ms.
const TDatedCase kDatedCases[] = {
    {"jpeg_little_endian_summer", [] { return JpegShot(Shot("2023:07:14 10:20:30")); },
     "2023-07-14 10:20:30", 0, "2023-07-14 08:20:30"},
    {"jpeg_big_endian_winter", [] { return JpegShot(Shot("2019:01:05 23:59:59"), true); },
     "2019-01-05 23:59:59", 0, "2019-01-05 22:59:59"},
    {"jpeg_sub_seconds_and_offset",
     [] { return JpegShot(Shot("2024:02:29 12:00:00", "25", "+09:00")); }, "2024-02-29 12:00:00",
     250, "2024-02-29 03:00:00"},
    {"jpeg_negative_offset", [] { return JpegShot(Shot("2021:11:30 18:45:00", "", "-05:00")); },
     "2021-11-30 18:45:00", 0, "2021-11-30 23:45:00"},
    {"jpeg_digitized_only",
     [] { return JpegShot({Ascii(kDateTimeDigitized, "2015:03:01 08:00:00")}); },
     "2015-03-01 08:00:00", 0, "2015-03-01 07:00:00"},
    {"jpeg_original_before_digitized",
     [] {
         // Both dates are present and differ by more than a year, so the expected 2010 shows that
         // the original date wins over the digitized one.
         auto exif = Shot("2010:06:01 09:00:00");
         exif.push_back(Ascii(kDateTimeDigitized, "2012:01:01 00:00:00"));
         return JpegShot(exif);
     },
     "2010-06-01 09:00:00", 0, "2010-06-01 07:00:00"},
    {"jpeg_exif_past_the_first_64_kib",
     [] {
         TTiff tiff;
         tiff.exif = Shot("2020:05:05 05:05:05");
         return Jpeg(Tiff(tiff), 2);
     },
     "2020-05-05 05:05:05", 0, "2020-05-05 03:05:05"},
    {"jpeg_written_by_exiv2", [] { return JpegWrittenByExiv2("2018:08:18 18:18:18"); },
     "2018-08-18 18:18:18", 0, "2018-08-18 16:18:18"},
    {"tiff_sony_arw",
     [] { return RawShot("", false, "", {Ascii(kMake, "SONY")}, "2022:04:01 11:00:00"); },
     "2022-04-01 11:00:00", 0, "2022-04-01 09:00:00"},
    {"tiff_nikon_nef_big_endian",
     [] {
         return RawShot("", true, "", {Ascii(kMake, "NIKON CORPORATION")}, "2021:02:02 02:02:02");
     },
     "2021-02-02 02:02:02", 0, "2021-02-02 01:02:02"},
    {"tiff_dng",
     [] {
         // TIFF type 1 is a byte, and four of them fill the entry's four-byte value field exactly,
         // so the version needs no offset to data elsewhere.
         TIfdEntry version = Long(kDngVersion, 0x01040000);
         version.type = 1;
         version.count = 4;
         return RawShot("", false, "", {version}, "2017:09:09 21:09:09");
     },
     "2017-09-09 21:09:09", 0, "2017-09-09 19:09:09"},
    {"canon_cr2",
     [] {
         // The length of 8 keeps the zero bytes; without it the string would end after its third
         // byte. The Panasonic magic below is given its length for the same reason.
         return RawShot("", false, std::string("CR\x02\0\0\0\0\0", 8), {Ascii(kMake, "Canon")},
                        "2016:12:24 20:00:00");
     },
     "2016-12-24 20:00:00", 0, "2016-12-24 19:00:00"},
    {"olympus_orf",
     [] {
         return RawShot("IIRO", false, "", {Ascii(kMake, "OLYMPUS IMAGING CORP.")},
                        "2014:10:10 10:10:10");
     },
     "2014-10-10 10:10:10", 0, "2014-10-10 08:10:10"},
    {"panasonic_rw2",
     [] {
         return RawShot(std::string("IIU\0", 4), false, std::string(16, '\0'),
                        {Ascii(kMake, "Panasonic")}, "2013:03:03 13:13:13");
     },
     "2013-03-03 13:13:13", 0, "2013-03-03 12:13:13"},
    {"heic",
     [] {
         THeif heif;
         heif.tiff = ExifTiff(Shot("2023:10:29 01:30:00"));
         return Heif(heif);
     },
     // The night the clocks go back: 01:30 comes once, in summer time.
     "2023-10-29 01:30:00", 0, "2023-10-28 23:30:00"},
    {"heic_exif_after_2_mib_of_image",
     [] {
         // Puts 2 << 20 bytes, which is 2 MiB, of image data into the file, so a reader that
         // looked only at a short head would miss the date. The big-endian TIFF stands inside a
         // container whose own numbers do not depend on that order. One second past midnight in
         // Berlin's winter is still the old year in UTC.
         THeif heif;
         heif.ilocVersion = 1;
         heif.imageBytes = 2 << 20;
         heif.tiff = ExifTiff(Shot("2022:01:01 00:00:01", "5"), true);
         return Heif(heif);
     },
     "2022-01-01 00:00:01", 500, "2021-12-31 23:00:01"},
    {"avif",
     [] {
         THeif heif;
         heif.brand = "avif";
         heif.tiff = ExifTiff(Shot("2024:06:06 06:06:06"));
         return Heif(heif);
     },
     "2024-06-06 06:06:06", 0, "2024-06-06 04:06:06"},
    {"mp4_moov_first",
     [] {
         TMovie movie;
         movie.created = Seconds1904(2022, 12, 31, 21, 30, 0);
         return Movie(movie);
     },
     "2022-12-31 22:30:00", 0, "2022-12-31 21:30:00"},
    {"mp4_moov_after_media_64_bit_times",
     [] {
         // The 32-bit count of seconds from 1904 runs out in 2040, so a date in 2120 can only be
         // held by the 64-bit times of version 1. The two hours between the expected clock and
         // moment show that summer time is applied that far ahead too. With the media first, the
         // reader must step over 3 MiB to reach moov.
         TMovie movie;
         movie.version = 1;
         movie.moovFirst = false;
         movie.mediaBytes = 3 << 20;
         movie.created = Seconds1904(2120, 6, 1, 0, 0, 0);
         return Movie(movie);
     },
     "2120-06-01 02:00:00", 0, "2120-06-01 00:00:00"},
    {"mp4_mdat_with_64_bit_size",
     [] {
         // A box states a 64-bit size by a size field of 1 and eight more bytes after its type.
         // Reading moov, which comes after this mdat, depends on stepping by that longer size.
         TMovie movie;
         movie.moovFirst = false;
         movie.largeMdatSize = true;
         movie.created = Seconds1904(2020, 2, 2, 12, 0, 0);
         return Movie(movie);
     },
     "2020-02-02 13:00:00", 0, "2020-02-02 12:00:00"},
    {"quicktime_mov",
     [] {
         TMovie movie;
         // Box brands are four characters long, so the two spaces belong to this one.
         movie.brand = "qt  ";
         movie.moovFirst = false;
         movie.created = Seconds1904(2011, 8, 8, 8, 8, 8);
         return Movie(movie);
     },
     "2011-08-08 10:08:08", 0, "2011-08-08 08:08:08"},
    {"old_quicktime_mov_without_ftyp",
     [] {
         TMovie movie;
         movie.brand = "";
         movie.created = Seconds1904(2005, 5, 5, 5, 5, 5);
         return Movie(movie);
     },
     "2005-05-05 07:05:05", 0, "2005-05-05 05:05:05"},
    {"mp4_moov_after_a_thousand_empty_boxes", [] { return MoovAfterEmptyBoxes(1000); },
     "2022-12-31 22:30:00", 0, "2022-12-31 21:30:00"},
};

// Runs one test for each row of kDatedCases, so a failure names the format at fault and the other
// formats are still checked.
class DatedFile : public testing::TestWithParam<TDatedCase> {};

// The clock, the milliseconds and the moment are compared one by one, since a reader could get the
// clock right and still apply the wrong offset. ASSERT_TRUE ends the test before an empty optional
// is dereferenced.
TEST_P(DatedFile, givesTheDateTakenAndItsMoment) {
    const TScratchFolder folder;
    const std::string name = folder.Write("shot", GetParam().make());
    const std::optional<TShotTime> time = folder.Read(name);
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(WallClock(*time), GetParam().wallClock);
    EXPECT_EQ(time->milliseconds, GetParam().milliseconds);
    EXPECT_EQ(time->seconds, UtcSeconds(GetParam().utc));
}

// The case's name becomes part of the test's name. GoogleTest takes only letters, digits and
// underscores there and wants each name once, so a new row needs a unique name of that kind.
INSTANTIATE_TEST_SUITE_P(Formats, DatedFile, testing::ValuesIn(kDatedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An `ftyp` box of an MP4 file.
std::string Ftyp() {
    // The box is 16 bytes in all: 8 of header, the brand "isom" and a minor version of four zero
    // bytes, kept by the explicit length. The huge-file test subtracts this 16 when it works out
    // the size of mdat.
    return BoxHeader("ftyp", 16) + std::string("isom\0\0\0\0", 8);
}

// Has no expected values, unlike TDatedCase: each row must give an empty optional, whatever the
// reason.
struct TUndatedCase {
    const char* name;
    std::function<std::string()> make;
};

// The case's name, not its bytes: ctest takes the printed parameter into the test's name.
void PrintTo(const TUndatedCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

// IFD0 whose Exif pointer and next-IFD offset both lead back to itself.
TTiff Looping(bool bigEndian) {
    // A reader that followed either link without a limit would go round for ever, so the cases
    // built from this check both that no date is given and that the reading ends.
    TTiff tiff;
    tiff.bigEndian = bigEndian;
    tiff.ifd0 = {Ascii(kMake, "LOOP")};
    tiff.exifPointerToIfd0 = true;
    tiff.ifd0NextToItself = true;
    return tiff;
}

// The rows fall into three groups: sound files that hold no date taken, dates that no calendar or
// clock has, and files whose sizes, counts or pointers do not match their bytes. The last must be
// turned down by comparing with what the file holds, since a stated length can be close to 4 GiB
// in a file of a few hundred bytes.
const TUndatedCase kUndatedCases[] = {
    {"empty_file", [] { return std::string(); }},
    {"text_file", [] { return std::string("2023:07:14 10:20:30 is not a photo\n"); }},
    {"jpeg_without_exif", [] { return PlainJpeg(); }},
    // An editor rewrites DateTime on every save, as it does the modification date.
    {"jpeg_with_only_the_file_change_date",
     [] {
         // The date stands in IFD0 under DateTime alone and is well formed, so only the choice of
         // tag can make the result empty.
         TTiff tiff;
         tiff.ifd0 = {Ascii(kDateTime, "2023:07:14 10:20:30")};
         return Jpeg(Tiff(tiff));
     }},
    {"jpeg_clock_never_set", [] { return JpegShot(Shot("    :  :     :  :  ")); }},
    {"jpeg_zero_date", [] { return JpegShot(Shot("0000:00:00 00:00:00")); }},
    {"jpeg_30th_of_february", [] { return JpegShot(Shot("2023:02:30 10:00:00")); }},
    {"jpeg_hour_25", [] { return JpegShot(Shot("2023:02:10 25:00:00")); }},
    {"tiff_without_exif", [] { return RawShot("", false, "", {Ascii(kMake, "X")}, ""); }},
    {"mp4_creation_time_zero", [] { return Movie(TMovie{}); }},
    {"mp4_without_moov", [] { return Ftyp() + BoxHeader("mdat", 8); }},
    {"heic_without_exif_item", [] { return Heif(THeif{}); }},
    // Damaged and hostile files.
    {"jpeg_truncated_inside_exif",
     [] {
         // The cut is counted from the "Exif" identifier, which takes 6 bytes with its two zeros.
         // Of the 40 bytes kept, 34 are left for the TIFF block: its 8-byte header and 26 bytes
         // more. The segment's stated length still covers the whole block.
         const std::string jpeg = JpegShot(Shot("2023:07:14 10:20:30"));
         return jpeg.substr(0, jpeg.find("Exif") + 40);
     }},
    {"jpeg_exif_segment_longer_than_file",
     [] { return std::string("\xFF\xD8\xFF\xE1\xFF\xFF", 6) + "Exif" + std::string(2, '\0'); }},
    {"jpeg_exif_pointer_loops_to_ifd0", [] { return Jpeg(Tiff(Looping(false))); }},
    {"jpeg_date_with_4_gib_count",
     [] {
         TIfdEntry date = Ascii(kDateTimeOriginal, "2023:07:14 10:20:30");
         // For a text entry the count is its length in bytes, so this one claims almost 4 GiB. The
         // text itself is a good date, so the refusal must come from the count.
         date.count = 0xFFFFFFFF;
         return JpegShot({date});
     }},
    {"tiff_exif_pointer_loops_to_ifd0", [] { return Tiff(Looping(true)); }},
    {"tiff_date_with_4_gib_count",
     [] {
         // The same entry in a bare TIFF, where the block is not confined to a JPEG segment, whose
         // 16-bit length ends at 65535. Here only the file's own size limits what the count may
         // claim.
         TIfdEntry date = Ascii(kDateTimeOriginal, "2023:07:14 10:20:30");
         date.count = 0xFFFFFFFF;
         return ExifTiff({date});
     }},
    {"tiff_truncated_before_exif",
     [] {
         const std::string tiff =
             RawShot("", false, "", {Ascii(kMake, "SONY")}, "2022:04:01 11:00:00");
         // An IFD of two entries takes 2 + 2 × 12 + 4 = 30 bytes. After the 8-byte header that
         // makes 38, so 40 bytes have room for an IFD0 with maker and Exif pointer but not for the
         // Exif entries it leads to.
         return tiff.substr(0, 40);
     }},
    {"heic_exif_length_4_gib",
     [] {
         THeif heif;
         heif.tiff = ExifTiff(Shot("2023:10:29 01:30:00"));
         // Just below 2^32, so adding 16 or more to it in 32 bits wraps round to a small number
         // that would pass a check against the file's size.
         heif.forcedExifLength = 0xFFFFFFF0;
         return Heif(heif);
     }},
    {"mp4_mdat_64_bit_size_past_the_end",
     [] { return Ftyp() + BoxHeader("mdat", 0x100000010, true) + std::string(64, 'm'); }},
    {"mp4_moov_size_4_gib",
     [] {
         TMovie movie;
         movie.created = Seconds1904(2022, 12, 31, 21, 30, 0);
         movie.forcedMoovSize = 0xFFFFFFFF;
         return Movie(movie);
     }},
    {"mp4_mvhd_size_4_gib",
     [] {
         TMovie movie;
         movie.created = Seconds1904(2022, 12, 31, 21, 30, 0);
         // Here moov keeps its own size and the box inside it lies, so the limit must be checked
         // at the inner level as well.
         movie.forcedMvhdSize = 0xFFFFFFFF;
         return Movie(movie);
     }},
    {"mp4_box_smaller_than_its_header", [] { return Ftyp() + BoxHeader("free", 3) + "xxxx"; }},
    // A movie has a handful of boxes; the walk gives up after 1024 (1000 still end in a date).
    {"mp4_moov_after_two_thousand_empty_boxes", [] { return MoovAfterEmptyBoxes(2000); }},
};

class UndatedFile : public testing::TestWithParam<TUndatedCase> {};

TEST_P(UndatedFile, hasNoDate) {
    const TScratchFolder folder;
    const std::string name = folder.Write("file", GetParam().make());
    EXPECT_FALSE(folder.Read(name).has_value());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UndatedFile, testing::ValuesIn(kUndatedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected values for a file kept on disk. Milliseconds are not among them, so this suite does not
// check them.
struct TRealFile {
    const char* name;
    const char* wallClock; // empty: no date
    const char* utc;
};

// The case's name, not its bytes: ctest takes the printed parameter into the test's name.
void PrintTo(const TRealFile& testCase, std::ostream* out) {
    *out << testCase.name;
}

// Files as ffmpeg and libheif write them (data/README.md says how they were made).
const TRealFile kRealFiles[] = {
    {"moov-at-end.mp4", "2021-06-15 10:30:45", "2021-06-15 08:30:45"},
    {"faststart.mp4", "2020-01-01 00:59:59", "2019-12-31 23:59:59"},
    {"quicktime.mov", "2010-03-04 06:06:07", "2010-03-04 05:06:07"},
    {"no-date.mp4", "", ""},
    {"photo.heic", "2020-09-08 07:06:05", "2020-09-08 05:06:05"},
};

class RealFile : public testing::TestWithParam<TRealFile> {};

TEST_P(RealFile, givesTheDateItsWriterPutIn) {
    const std::optional<TShotTime> time =
        ReadShotTime(AT_FDCWD, std::string(SHOT_TIME_DATA) + "/" + GetParam().name);
    // One comparison covers both kinds of row: a date must be there exactly when the row names
    // one. For "no-date.mp4" both sides are false and the block below is skipped.
    ASSERT_EQ(time.has_value(), *GetParam().wallClock != '\0');
    if (time) {
        EXPECT_EQ(WallClock(*time), GetParam().wallClock);
        EXPECT_EQ(time->seconds, UtcSeconds(GetParam().utc));
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, RealFile, testing::ValuesIn(kRealFiles), [](const auto& info) {
    std::string name = info.param.name;
    // File names contain dots and hyphens, which GoogleTest does not take in a test's name:
    // "moov-at-end.mp4" becomes "moov_at_end_mp4".
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
});

// Every cut of a dated file, at every length, is read to an end: a date or none, no crash.
TEST(ShotTime, everyTruncationOfEachFormatEnds) {
    const TScratchFolder folder;
    for (const TDatedCase& dated : kDatedCases) {
        const std::string whole = dated.make();
        // Small files are cut at every length, while a file above 100000 bytes is cut every 4093
        // bytes to keep the run short: 3 MiB of media then gives some 770 cuts instead of over
        // three million. As 4093 is not a power of two, the cuts fall at changing places within
        // the disk's blocks.
        const std::size_t step = whole.size() > 100000 ? 4093 : 1;
        for (std::size_t length = 0; length < whole.size(); length += step) {
            const std::string name = folder.Write("cut", whole.substr(0, length));
            const std::optional<TShotTime> time = folder.Read(name);
            if (time) {
                // A cut file may give its date or none, but not a date made of half the digits.
                // Only the clock is compared, because the cut may have removed the sub-seconds or
                // the offset.
                EXPECT_EQ(WallClock(*time), dated.wallClock) << dated.name << " cut at " << length;
            }
        }
    }
}

// Reads on a second thread and waits at most 20 seconds, so that a blocked read becomes a failed
// test. Returning at the time limit would not be enough: the destructor of a future from
// std::async waits for its task. The path is captured by value, so the task does not depend on the
// caller's string.
std::optional<TShotTime> ReadWithoutHanging(const std::string& path) {
    auto reading = std::async(std::launch::async, [path] { return ReadShotTime(AT_FDCWD, path); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Release the reader that waits for a writer, so that the test can fail and end.
        const int unblock = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "reading " << path << " blocked";
        reading.wait();
        close(unblock);
        return std::nullopt;
    }
    return reading.get();
}

// Opening a FIFO to read blocks until someone opens it to write, so the kind of file has to be
// found out before it is opened. The name ends in .jpg to show that the extension does not decide.
TEST(ShotTime, aFifoIsNeverOpened) {
    const TScratchFolder folder;
    const std::string fifo = folder.Path() + "/photo.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadWithoutHanging(fifo).has_value());
    // Given open, with a writer on it, it is refused too.
    const int both = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(both, 0);
    ASSERT_EQ(write(both, "\xFF\xD8\xFF\xE1", 4), 4);
    EXPECT_FALSE(ReadShotTimeOf(both).has_value());
    close(both);
}

TEST(ShotTime, devicesFoldersAndMissingFilesHaveNoDate) {
    const TScratchFolder folder;
    // The link is named like a photo and leads to a device whose zeros do not end. The kind must
    // be taken from the target, as looking at the link alone would not tell.
    fs::create_symlink("/dev/zero", folder.Path() + "/zero.jpg");
    fs::create_directory(folder.Path() + "/folder.jpg");
    for (const std::string path : {"/dev/zero", "/dev/null", "/dev/urandom"})
        EXPECT_FALSE(ReadWithoutHanging(path).has_value()) << path;
    EXPECT_FALSE(ReadWithoutHanging(folder.Path() + "/zero.jpg").has_value());
    EXPECT_FALSE(folder.Read("folder.jpg").has_value());
    EXPECT_FALSE(folder.Read("missing.jpg").has_value());
    // Hands over a device that is already open, so the check of the kind must be made on the
    // descriptor too and not only on the path.
    const int zero = open("/dev/zero", O_RDONLY);
    EXPECT_FALSE(ReadShotTimeOf(zero).has_value());
    close(zero);
}

TEST(ShotTime, aLinkToAPhotoGivesThePhotosDate) {
    const TScratchFolder folder;
    folder.Write("photo.jpg", JpegShot(Shot("2023:07:14 10:20:30")));
    // The target is relative and is resolved from the link's own folder, not from the working
    // directory of the test. Together with the link to /dev/zero above, this shows that links are
    // followed and the target decides.
    fs::create_symlink("photo.jpg", folder.Path() + "/link.jpg");
    const std::optional<TShotTime> time = folder.Read("link.jpg");
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(WallClock(*time), "2023-07-14 10:20:30");
}

TEST(ShotTime, theFolderDescriptorNamesTheFolder) {
    const TScratchFolder folder;
    folder.Write("photo.jpg", JpegShot(Shot("2023:07:14 10:20:30")));
    // The name passed next is relative and the working directory is not this folder, so the photo
    // can be found only through the descriptor.
    const int directory = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY);
    const std::optional<TShotTime> time = ReadShotTime(directory, "photo.jpg");
    // Closed before the assertions, because a failing ASSERT returns at once and would leave the
    // descriptor open.
    close(directory);
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(WallClock(*time), "2023-07-14 10:20:30");
}

// The dialog hands over the status its listing read: a file replaced since then is not the
// file listed, and gives no date even when the new one has one.
TEST(ShotTime, aFileReplacedSinceTheListingGivesNoDate) {
    const TScratchFolder folder;
    folder.Write("photo.jpg", JpegShot(Shot("2023:07:14 10:20:30")));
    folder.Write("other.jpg", JpegShot(Shot("2001:01:01 01:01:01")));
    const int directory = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY);
    struct stat listed {};
    ASSERT_EQ(fstatat(directory, "photo.jpg", &listed, 0), 0);
    // Read while the name still leads to the listed file. Without this first date, a reader that
    // refused every call with a status would pass the test.
    const std::optional<TShotTime> before = ReadShotTime(directory, "photo.jpg", listed);
    // renameat puts the other file under the name in one step. The name stays the same and leads
    // to a different file, which only a comparison with the listed status can reveal.
    ASSERT_EQ(renameat(directory, "other.jpg", directory, "photo.jpg"), 0);
    const std::optional<TShotTime> after = ReadShotTime(directory, "photo.jpg", listed);
    close(directory);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(WallClock(*before), "2023-07-14 10:20:30");
    EXPECT_FALSE(after.has_value());
}

// Letter case does not matter, and only the part after the last dot counts, so "archive.jpg.zip"
// is no photo. A dot at the start of a name begins no extension: ".jpg" has none, while
// ".hidden.jpg" has one.
TEST(ShotTime, theKindsOfFileAreToldByTheirExtension) {
    for (const char* name : {"IMG_0001.JPG", "photo.jpeg", "scan.TIFF", "raw.Cr2", "raw.nef",
                             "raw.ARW", "raw.dng", "raw.orf", "raw.RW2", "phone.HEIC", "still.avif",
                             "clip.mp4", "clip.MOV", "clip.m4v", ".hidden.jpg"})
        EXPECT_TRUE(HasShotTimeExtension(name)) << name;
    for (const char* name : {"notes.txt", "jpg", ".jpg", "archive.jpg.zip", "photo.jpgx", "photo.",
                             "README", "film.mkv", "picture.png"})
        EXPECT_FALSE(HasShotTimeExtension(name)) << name;
}

// Finds the line of /proc/self/status that gives the highest resident memory so far. The number
// begins after the 6 characters of "VmHWM:"; atof skips the blanks before it and stops at the
// unit. It is in KiB, so 20480 gives 20. Without such a line the result is 0.
double PeakResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

// 64 GiB files, almost all of them a hole: each is read by its head (and a movie by its box
// headers), so what the process holds stays small and the dates are there.
TEST(ShotTime, aHugeSparseFileIsReadByItsHead) {
    const TScratchFolder folder;
    // The shift is done in off_t, since 64 << 30 is 2^36 and does not fit an int.
    constexpr off_t kHuge = off_t{64} << 30;
    TMovie movie;
    movie.created = Seconds1904(2022, 12, 31, 21, 30, 0);
    const std::string whole = Movie(movie);
    const std::size_t moovAt = whole.find("moov") - 4;
    // Takes moov alone, from its size field up to the size field of mdat. This relies on the
    // fixture putting moov before mdat unless told otherwise.
    const std::string moov = whole.substr(moovAt, whole.find("mdat") - 4 - moovAt);
    struct TCase {
        std::string name, head, wallClock;
    };
    const TCase cases[] = {
        {"zeros", std::string(16, '\0'), ""},
        {"photo.jpg", JpegShot(Shot("2023:07:14 10:20:30")), "2023-07-14 10:20:30"},
        {"raw.arw", RawShot("", false, "", {}, "2022:04:01 11:00:00"), "2022-04-01 11:00:00"},
        // ftyp, then mdat over the whole hole, then moov in the last bytes.
        {"video.mp4",
         Ftyp() + BoxHeader("mdat", static_cast<std::uint64_t>(kHuge) - 16 - moov.size(), true),
         "2022-12-31 22:30:00"},
    };
    // Writing 5 here makes Linux set the peak back to the present use. It must come before the
    // first reading, or a high peak left by an earlier test would hide what these files take.
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak from here on
    const double before = PeakResidentMiB();
    for (const TCase& huge : cases) {
        const std::string path = folder.Path() + "/" + huge.name;
        folder.Write(huge.name, huge.head);
        // Lengthening a file this way writes nothing: the added part is a hole that reads as zeros
        // and takes no space on the disk. A file system that refuses the size skips the test and
        // does not fail it.
        if (truncate(path.c_str(), kHuge) != 0)
            GTEST_SKIP() << "the temporary folder's file system has no 64 GiB sparse files";
        if (huge.name == "video.mp4") {
            // Opened for reading as well as writing so that the content is kept; an output stream
            // alone would empty the file and lose the head and the length.
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            // This is exactly where mdat ends: 16 bytes of ftyp plus its size of kHuge - 16 -
            // moov.size(). Stepping from box to box therefore lands on moov, whose last byte is
            // the last of the file.
            file.seekp(kHuge - static_cast<off_t>(moov.size()));
            file << moov;
        }
        // The time limit counts here too: a reader that went through all 64 GiB would hardly be
        // done within 20 seconds.
        const std::optional<TShotTime> time = ReadWithoutHanging(path);
        EXPECT_EQ(time ? WallClock(*time) : "", huge.wallClock) << huge.name;
    }
    EXPECT_LT(PeakResidentMiB() - before, 16.0);
}

// The dialog reads a folder's files a few at a time in parallel: each file gets its own date,
// and no descriptor is left open.
TEST(ShotTime, tenThousandFilesReadFromFourThreadsEachGetTheirOwnDate) {
    const TScratchFolder folder;
    constexpr int kFiles = 10000;
    // Gives each index a valid date, with days up to 28 so that they fit every month. Index 1000
    // gives "2010:05:21 16:41:40". The fields repeat together only after 10080 files, so with
    // 10000 no two dates are equal and a date that went to the wrong file is noticed.
    const auto dateOf = [](int i) {
        char text[32];
        std::snprintf(text, sizeof text, "20%02d:%02d:%02d %02d:%02d:%02d", i % 30, i % 12 + 1,
                      i % 28 + 1, i % 24, i / 24 % 60, i % 60);
        return std::string(text);
    };
    for (int i = 0; i < kFiles; ++i)
        folder.Write(std::to_string(i) + ".jpg", JpegShot(Shot(dateOf(i))));
    // Listing the folder opens a descriptor that is counted as well. That happens in both counts,
    // so it cancels out in the comparison.
    const auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    const auto descriptorsBefore = openDescriptors();
    std::atomic<int> next{0}, wrong{0};
    std::vector<std::thread> readers;
    for (int thread = 0; thread < 4; ++thread) {
        readers.emplace_back([&] {
            // The atomic increment gives each index to one thread only, and a thread stops at its
            // first index past the end.
            for (int i = next++; i < kFiles; i = next++) {
                const std::optional<TShotTime> time = folder.Read(std::to_string(i) + ".jpg");
                std::string expected = dateOf(i);
                // Turns the date from the Exif form into the form of WallClock: only the colons at
                // positions 4 and 7 differ, so "2010:05:21" becomes "2010-05-21".
                expected[4] = expected[7] = '-';
                if (!time || WallClock(*time) != expected)
                    ++wrong;
            }
        });
    }
    // The count of mistakes and of descriptors is final only when all threads have ended, so the
    // joins come before both checks.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

// Where the system gives fewer threads than the folder would take (here one helper, then
// none), the reading thread reads what the helpers that started leave: each file once.
TEST(ShotTime, aFolderIsReadAllWhereNoMoreThreadsCanBeStarted) {
    const TScratchFolder folder;
    constexpr std::uint32_t kFiles = 300;
    TShotRequest request;
    for (std::uint32_t i = 0; i < kFiles; ++i) {
        const std::string name = std::to_string(i) + ".jpg";
        request.Add(i, folder.Write(name, JpegShot(Shot("2021:05:06 07:08:09"))));
    }
    TShotTimeCache cache;
    TShotReadProgress progress;
    std::mutex lock;
    std::vector<int> delivered(kFiles);
    int dated = 0;
    unsigned starts = 0;
    ReadShotTimes(
        folder.Path(), request, cache, progress,
        [&](std::vector<TShotResult> dates) {
            // The results may arrive from the helper and from the reading thread at once, so the
            // counters are changed under the lock.
            const std::lock_guard hold(lock);
            for (const TShotResult& result : dates) {
                ++delivered.at(result.index);
                dated += result.date.state == TShotDate::Dated;
            }
        },
        0,
        [&](std::function<void()> work) {
            // The first call starts a real helper. The second throws what std::thread throws when
            // the system has no thread to give, so the reading must go on after a start that fails
            // halfway.
            if (++starts > 1)
                throw std::system_error(EAGAIN, std::generic_category(), "pthread_create");
            return std::thread(std::move(work));
        });
    EXPECT_EQ(progress.done, kFiles);
    EXPECT_EQ(dated, static_cast<int>(kFiles));
    // Counts the files delivered exactly once, so a file left out and a file read twice both fail
    // here; the total alone could hide one behind the other.
    EXPECT_EQ(std::count(delivered.begin(), delivered.end(), 1), kFiles);
    // The folder's file system asks for four on a local disk: one started, one refused.
    EXPECT_EQ(starts, std::min(progress.threads.load() - 1, 2u));
}

// The moment of a local clock is what mktime makes of it, also where the thread has just
// converted another clock of the same hour or of another zone: around changes of clocks (a gap,
// a repeated hour, half an hour on Lord Howe Island, Moscow's change of offset in 2014), at
// odd offsets (Kolkata, Chatham) and far from the epoch.
TEST(ShotTime, localClocksGiveTheMomentsMktimeGives) {
    struct TClock {
        int year, month, day, hour, minute, second;
    };
    // Some of these clocks do not exist in one of the zones and some come twice: in Berlin 02:30
    // on 26 March 2023 is skipped, and on 29 October it comes at 00:30 and at 01:30 UTC. The dates
    // in 1901 and 2999 lie outside what 32-bit seconds from 1970 can hold.
    const std::vector<TClock> clocks = {
        {2023, 3, 26, 1, 59, 59},  {2023, 3, 26, 2, 0, 0},    {2023, 3, 26, 2, 30, 0},
        {2023, 3, 26, 3, 0, 0},    {2023, 10, 29, 2, 30, 0},  {2023, 10, 29, 3, 0, 0},
        {2023, 3, 12, 2, 30, 0},   {2023, 11, 5, 1, 30, 0},   {2023, 4, 2, 1, 45, 0},
        {2023, 10, 1, 2, 15, 0},   {2014, 10, 26, 1, 30, 0},  {2014, 10, 26, 2, 0, 0},
        {2019, 7, 14, 13, 20, 11}, {1970, 1, 1, 0, 0, 0},     {1969, 12, 31, 23, 59, 59},
        {1901, 6, 1, 12, 0, 0},    {2999, 12, 31, 23, 59, 59}};
    // Berlin stands at both ends, so it is also asked again after other zones have been in use.
    const char* zones[] = {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                           "Europe/Moscow", "Asia/Kolkata",     "Pacific/Chatham",
                           "UTC",           "Europe/Berlin"};
    // Copied into a string, because the pointer from getenv may no longer be good after the setenv
    // calls below.
    const std::string kept = std::getenv("TZ") ? std::getenv("TZ") : "";
    for (const TClock& c : clocks) {
        for (const char* zone : zones) { // one hour in zone after zone
            setenv("TZ", zone, 1);
            tzset();
            // Minutes 0 and 59 are the edges of the hour, and the first minute is asked again at
            // the end. In a zone that changes by half an hour within the clock hour, a result kept
            // for the whole hour would be wrong for some of them.
            for (const int minute : {c.minute, 0, 59, c.minute}) { // the same hour again
                std::tm local{};
                local.tm_year = c.year - 1900;
                local.tm_mon = c.month - 1;
                local.tm_mday = c.day;
                local.tm_hour = c.hour;
                local.tm_min = minute;
                local.tm_sec = c.second;
                // A negative value makes mktime find out by itself whether summer time holds; 0
                // would state that it does not.
                local.tm_isdst = -1;
                // mktime rewrites its argument, moving a clock that does not exist to one that
                // does, so the TShotTime below is filled from the table and not from this struct.
                // A result of -1 is a real moment here: 1969-12-31 23:59:59 in UTC.
                const auto expected = static_cast<std::int64_t>(std::mktime(&local));
                TShotTime time;
                time.year = static_cast<std::int16_t>(c.year);
                time.month = static_cast<std::int8_t>(c.month);
                time.day = static_cast<std::int8_t>(c.day);
                time.hour = static_cast<std::int8_t>(c.hour);
                time.minute = static_cast<std::int8_t>(minute);
                time.second = static_cast<std::int8_t>(c.second);
                // In an hour that the clocks show twice, either moment (mktime's choice there
                // depends on what it was asked before).
                const std::int64_t moment = SecondsOfLocalClock(time);
                const auto seconds = static_cast<std::time_t>(moment);
                std::tm shown{};
                // Converts the moment back and asks whether the clocks then showed the wanted
                // time. That accepts both moments of a repeated hour. A skipped time is shown by
                // no moment, so there only equality with mktime passes.
                const bool sameClock =
                    localtime_r(&seconds, &shown) && shown.tm_year == c.year - 1900 &&
                    shown.tm_mon == c.month - 1 && shown.tm_mday == c.day &&
                    shown.tm_hour == c.hour && shown.tm_min == minute && shown.tm_sec == c.second;
                EXPECT_TRUE(moment == expected || sameClock)
                    << zone << " " << c.year << "-" << c.month << "-" << c.day << " " << c.hour
                    << ":" << minute << ":" << c.second << ": " << moment << ", mktime "
                    << expected;
            }
        }
    }
    // Puts the zone back for the tests that follow, whose expected moments are those of Berlin.
    // tzset makes the C library take up the change.
    setenv("TZ", kept.c_str(), 1);
    tzset();
}

} // namespace

// The zone is set before any test runs, since the expected moments depend on it, and while there
// are no other threads: setenv must not run while another thread reads the environment.
int main(int argc, char** argv) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
