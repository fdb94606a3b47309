/*
 * Resolves paths by their text alone, without asking the file system, so links are not followed.
 */
#include "window/open_dialog/byte_path.h"

#include <vector>

std::string ResolvePath(const std::string& folder, const std::string& name) {
    const std::string joined = !name.empty() && name[0] == '/' ? name : folder + "/" + name;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Folder "/a/b" with name "../c//d" gives the parts a, b; ".." drops b, the empty part is
    // skipped, and the result is "/a/c/d".
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            // At the root ".." has nothing to drop and is ignored.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    return path.empty() ? "/" : path;
}

std::string ParentFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "/a/b" gives "/a"; "/a", whose only slash is the first character, gives "/".
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}
