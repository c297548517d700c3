#pragma once

#include <string>

namespace tickmeter {

// Path operations for the colon-separated directory lists of a project: the
// search path, the exclude list and the output directory.

// Tidy a directory list: leading blanks and ":" go, trailing blanks go, ";;"
// shrinks to ";", a "/" in front of a ":" and trailing ":" and "/" go.
// « :/a/:/b//: » becomes «/a:/b».
std::string NormalizePathList(std::string text);

// Resolve `path` against the project directory `projectDir` (a trailing "/"
// of it is ignored): a leading "../" or "./" and every later "../" and "./"
// are worked out, "." and ".." alone name the project directory and its
// parent, and a relative path that starts with neither (such as «lib») is
// taken inside the project directory. Returns 0 with `path` replaced, or -1
// with `path` unchanged.
int ResolvePath(std::string &path, const std::string &projectDir);

// Resolve every ":"-separated entry of `text` with ResolvePath (blanks in
// front of an entry are dropped) and join them again with ":". Returns 0, or
// -1 with `text` unchanged when an entry cannot be resolved.
int ResolvePathList(std::string &text, const std::string &projectDir);

// True when the file system reports `dir` + "/." as present.
bool DirectoryExists(const std::string &dir);

} // namespace tickmeter
