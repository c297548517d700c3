/*
 * Leaves a word bare when every character is in the plain set; otherwise wraps the whole word in
 * single quotes. For example "it's" becomes 'it'\''s' and "a b" becomes 'a b'.
 */
#include "installer/shellquote.h"

namespace tickmeter {

namespace {

bool isPlainShellChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '/':
    case '.':
    case '_':
    case '-':
    case '+':
    case ',':
    case ':':
    case '@':
    case '%':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string QuoteForShell(const std::string &word)
{
    // An empty word is never plain, so it becomes '' and still counts as one argument.
    bool plain = !word.empty();
    for (unsigned char c : word) {
        if (!isPlainShellChar(c)) {
            plain = false;
            break;
        }
    }
    if (plain)
        return word;

    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

} // namespace tickmeter
