// Random cases for the model test, each made from one seed: a folder of up to about 60 names
// (ASCII, Cyrillic and letters whose case folding is tricky, dotfiles, names without a dot or
// ending in one), a selection with chains, cycles, case-only renames and duplicates, blockers
// outside it, and one run with its options. A seed gives the same case again with the same
// C++ library (the distributions of <random> are its own).
#pragma once

#include "model_folder.h"

#include <cstdint>
#include <string>
#include <vector>

struct TRandomCase {
    std::vector<std::string> files;     // created in this order; a name already there is skipped
    std::vector<std::string> folders;   // folders among the entries, never selected
    std::vector<std::string> selection; // bare names, in selection order
    TModelRun run;
};

// `caseInsensitive`: the names go to exFAT, which knows no bytes outside UTF-8.
// `largeSelection`: at least that many selected names, and a quarter as many others, instead
// of a folder of about 60 names.
TRandomCase MakeRandomCase(std::uint64_t seed, bool caseInsensitive, int largeSelection = 0);

// The case in a form to read in a failure message.
std::string Describe(const TRandomCase& randomCase);
