/*
 * Compares a name as shown with a typed pattern, both case-folded: the pattern once, in the
 * constructor, and a name whenever it is tested.
 */
#include "window/open_dialog/name_filter.h"

#include "window/texts/visible_name.h"

#include <QList>

namespace {

std::vector<uint> Folded(const QString& text) {
    // Code points rather than UTF-16 units, so that `?` takes a whole letter even where QString
    // stores it as two units.
    const QList<uint> letters = text.toCaseFolded().toUcs4();
    return {letters.begin(), letters.end()};
}

// Greedy with one step back to the last `*`: linear for a pattern with one star, as *.JPG is.
bool Match(const std::vector<uint>& pattern, const std::vector<uint>& name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::string::npos, afterStar = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            afterStar = n;
        } else if (star != std::string::npos) {
            // The last star takes one letter more and the rest is tried again: for *.jpg and
            // a.b.jpg it takes "a", "a." and then "a.b", after which .jpg fits.
            p = star + 1;
            n = ++afterStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool TNameFilter::IsPattern(const QString& text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

TNameFilter::TNameFilter(const QString& pattern) : pattern_(pattern), folded_(Folded(pattern)) {}

bool TNameFilter::Matches(const std::string& name) const {
    if (!IsOn())
        return true;
    return Match(folded_, Folded(ShownName(name)));
}
