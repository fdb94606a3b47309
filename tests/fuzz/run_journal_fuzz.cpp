// The journal reader on any bytes, as a journal cut short, overwritten or made by hand reaches
// it at the next start: it never reads past the text, and what it takes for whole is written
// back to the same journal.
#include "engine/journal_format.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool Same(const TRunJournal& a, const TRunJournal& b) {
    if (a.folderPath != b.folderPath || a.device != b.device || a.inode != b.inode ||
        a.volume != b.volume || a.processId != b.processId || a.processStart != b.processStart ||
        a.renames.size() != b.renames.size()) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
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
