// The journal reader on any bytes, as a journal cut short, overwritten or made by hand reaches
// it at the next start: it never reads past the text, and what it takes for whole is written
// back to the same journal. The same bytes as a journal's file name and as a passing name found
// in a folder: what reads back as one is made again from what it read; and as an old name,
// whose passing name reads back to it.
#include "engine/journal_file_name.h"
#include "engine/journal_format.h"
#include "engine/passing_name.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool Same(const TRunJournal& a, const TRunJournal& b) {
    if (a.folderPath != b.folderPath || a.device != b.device || a.inode != b.inode ||
        a.volume != b.volume || a.volumeLabel != b.volumeLabel ||
        a.withinVolume != b.withinVolume || a.started != b.started || a.processId != b.processId ||
        a.processStart != b.processStart || a.renames.size() != b.renames.size() ||
        a.leftOpen != b.leftOpen) {
        return false;
    }
    for (std::size_t i = 0; i < a.renames.size(); ++i) {
        if (a.renames[i].oldName != b.renames[i].oldName ||
            a.renames[i].newName != b.renames[i].newName ||
            a.renames[i].newNameWasFree != b.renames[i].newNameWasFree) {
            return false;
        }
    }
    return true;
}

void CheckJournalFileName(std::string_view text) {
    TJournalFileName name;
    TJournalFileName again;
    if (ParseJournalFileName(text, name) &&
        (!ParseJournalFileName(JournalFileName(name, KindOfJournalFile(text)), again) ||
         again.process.id != name.process.id || again.process.start != name.process.start ||
         again.serial != name.serial)) {
        std::abort();
    }
}

void CheckPassingName(std::string_view text) {
    TPassingName parsed;
    if (ParsePassingName(text, parsed)) {
        const std::string made = PassingName(parsed.heldName, parsed.processId, parsed.serial);
        TPassingName again;
        if (!ParsePassingName(made, again) || again.processId != parsed.processId ||
            again.serial != parsed.serial || !IsPassingNameOf(made, again, parsed.heldName)) {
            std::abort();
        }
    }
    if (text.empty()) {
        return;
    }
    const std::string passing = PassingName(text, static_cast<std::int64_t>(text.size()), 7);
    if (passing.size() > kLongestName || !ParsePassingName(passing, parsed) ||
        !IsPassingNameOf(passing, parsed, text)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckJournalFileName(text);
    CheckPassingName(text);
    TRunJournal journal;
    if (!DecodeJournal(text, journal)) {
        return 0;
    }
    TRunJournal again;
    if (!DecodeJournal(EncodeJournal(journal), again) || !Same(journal, again)) {
        std::abort();
    }
    return 0;
}
