// A pattern typed into «Имя файла:» as the desktop's dialogs take it: `*` any run of letters,
// `?` any one letter, every other letter itself, the case not counting. The list then shows
// only the files whose names match it.
#pragma once

#include <QString>

#include <string>
#include <vector>

class TNameFilter {
public:
    // Whether a typed text is a pattern rather than a name.
    static bool IsPattern(const QString& text);

    // An empty pattern lets every name through.
    explicit TNameFilter(const QString& pattern = {});

    const QString& Pattern() const { return pattern_; }
    bool IsOn() const { return !pattern_.isEmpty(); }
    // `name` as the file system's bytes, shown as the list shows it.
    bool Matches(const std::string& name) const;

private:
    QString pattern_;
    std::vector<uint> folded_; // the pattern, case-folded, a code point a letter
};
