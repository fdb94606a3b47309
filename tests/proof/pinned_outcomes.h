// Outcomes pinned in a text file of the repository, one line per case: the case's name, then
// what it left. A case whose outcome differs from its line, a case without a line and a line
// that no case met all fail. To pin anew after a change on purpose, run the test with
// ZELUMBAR_PROOF_REPIN=1: it writes the file from what it saw, for the diff to be read.
#pragma once

#include <map>
#include <set>
#include <string>

class TPinnedOutcomes {
public:
    // `header` opens the file when it is pinned anew: what its lines say, in comment lines.
    explicit TPinnedOutcomes(std::string path, std::string header = kRunsHeader);
    // Writes the file when asked to pin anew; else fails for every line no case met.
    ~TPinnedOutcomes();
    TPinnedOutcomes(const TPinnedOutcomes&) = delete;
    TPinnedOutcomes& operator=(const TPinnedOutcomes&) = delete;

    // Empty when `outcome` (one line, no tab at either end) is what `name` pins; else both.
    std::string Compare(const std::string& name, const std::string& outcome);
    int Count() const { return static_cast<int>(pinned_.size()); }

    static const char* const kRunsHeader;

private:
    std::string path_;
    std::string header_;
    bool repin_;
    std::map<std::string, std::string> pinned_;
    std::map<std::string, std::string> seen_;
};
