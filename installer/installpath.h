#pragma once

#include <string>
#include <vector>

namespace tickmeter {

// `path` made absolute against `currentDir` and normalised: the longest part
// that exists is resolved to its real path (links, "." and ".." followed as
// the system follows them), the rest is cleaned of "//", "." and "..". No
// trailing "/" but for the root itself. Empty when `path` is empty.
std::string NormalizedAbsolutePath(const std::string &path, const std::string &currentDir);

// The current working directory, or empty when it cannot be read.
std::string CurrentDirectory();

// True when `text` holds a line end, a tab or another control character:
// such a name cannot go into a line of create.log or a launch script.
bool HasControlCharacter(const std::string &text);

// The non-empty components between the "/" of `path`.
std::vector<std::string> PathComponents(const std::string &path);

// The part up to and including the last "/" (empty without one), and the rest.
std::string DirectoryPart(const std::string &path);
std::string NamePart(const std::string &path);

} // namespace tickmeter
