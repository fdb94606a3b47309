/*
 * Reads the pinned lines into a map when constructed, checks each case against it in Compare, and
 * settles the rest in the destructor. Compare also records what it saw, which the destructor
 * either writes out as the new file or uses to find lines that no case met. One object must
 * therefore live through all the cases: when pinning anew, a case not compared is dropped from the
 * file.
 */
#include "pinned_outcomes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

const char* const TPinnedOutcomes::kRunsHeader =
    "# What each case leaves, pinned by tests/proof/fault_matrix_test.cpp: the case,\n"
    "# then each entry of the folder as name=origin, origin being the name of the file\n"
    "# whose content it holds, or nothing for an empty file; then each\n"
    "# \"reported: <file> left as <name>\" and \"reported: an empty file left as\n"
    "# <name>\" of the run's report. Written by the test with ZELUMBAR_PROOF_REPIN=1.\n";

TPinnedOutcomes::TPinnedOutcomes(std::string path, std::string header)
    : path_(std::move(path)), header_(std::move(header)),
      repin_(std::getenv("ZELUMBAR_PROOF_REPIN") != nullptr) {
    std::ifstream file(path_);
    std::string line;
    while (std::getline(file, line)) {
        // The first tab ends the name; later ones belong to the outcome.
        const std::size_t tab = line.find('\t');
        if (line.empty() || line.front() == '#' || tab == std::string::npos) {
            continue;
        }
        pinned_[line.substr(0, tab)] = line.substr(tab + 1);
    }
    // A file that cannot be opened ends here too, unless it is about to be written.
    if (!repin_ && pinned_.empty()) {
        ADD_FAILURE() << "no pinned outcomes in " << path_;
    }
}

TPinnedOutcomes::~TPinnedOutcomes() {
    if (repin_) {
        std::ofstream file(path_);
        file << header_;
        // The map is sorted by name, so the file's order does not depend on the order of the
        // cases.
        for (const auto& [name, outcome] : seen_) {
            file << name << '\t' << outcome << '\n';
        }
        return;
    }
    for (const auto& [name, outcome] : pinned_) {
        if (seen_.count(name) == 0) {
            ADD_FAILURE() << "a pinned case that no longer comes: " << name;
        }
    }
}

std::string TPinnedOutcomes::Compare(const std::string& name, const std::string& outcome) {
    // Recorded before comparing, so a case that differs still counts as met.
    seen_[name] = outcome;
    if (repin_) {
        return {};
    }
    const auto pinned = pinned_.find(name);
    if (pinned == pinned_.end()) {
        return "no outcome pinned; it left: " + outcome + "\n";
    }
    if (pinned->second != outcome) {
        return "pinned: " + pinned->second + "\nleft:   " + outcome + "\n";
    }
    return {};
}
