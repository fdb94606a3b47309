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
    explicit TPinnedOutcomes(std::string path);
    // Writes the file when asked to pin anew; else fails for every line no case met.
    ~TPinnedOutcomes();
    TPinnedOutcomes(const TPinnedOutcomes&) = delete;
    TPinnedOutcomes& operator=(const TPinnedOutcomes&) = delete;

    // Empty when `outcome` (one line, no tab at either end) is what `name` pins; else both.
    std::string Compare(const std::string& name, const std::string& outcome);
    int Count() const { return static_cast<int>(pinned_.size()); }

private:
    std::string path_;
    bool repin_;
    std::map<std::string, std::string> pinned_;
    std::map<std::string, std::string> seen_;
};
