#pragma once

#include <string>

namespace tickmeter {

// `word` as one shell word for bash: unchanged when it holds only characters
// that the shell never interprets (letters, digits and "/._-+,:@%"), otherwise
// in single quotes with every "'" written as '\''. No character of the result
// is expanded, split or globbed, so a path can never run anything.
std::string QuoteForShell(const std::string &word);

} // namespace tickmeter
