#include "viewer/resultfiles.h"

#include <cstdio>
#include <limits>
#include <memory>

#include <sys/stat.h>

namespace tickmeter {

const char *loadStatusText(int status)
{
    if (status >= 0)
        return "Waiting";
    if (status == LoadHistoryError)
        return "Error in History File";
    if (status == LoadFileEmpty)
        return "File empty";
    return "Error at file access";
}

static std::string withoutLast(const std::string &path, std::size_t count)
{
    return path.substr(0, path.size() >= count ? path.size() - count : 0);
}

std::string runHeaderPath(const std::string &resultFile)
{
    return withoutLast(resultFile, 1) + "2";
}

std::string neverCalledPath(const std::string &resultFile)
{
    return withoutLast(resultFile, 3) + "nev";
}

std::string historyPath(const std::string &resultFile)
{
    return withoutLast(resultFile, 3) + "hst";
}

std::int64_t leadingInteger(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) {
        negative = field[i] == '-';
        ++i;
    }
    // Accumulate as a negative number: its range holds the smallest value too.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        const int digit = field[i] - '0';
        if (value < (lowest + digit) / 10) {
            value = lowest;
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

bool parseRunNumber(std::string_view field, std::int32_t &run)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    std::size_t digits = i;
    if (digits < field.size() && (field[digits] == '-' || field[digits] == '+'))
        ++digits;
    if (digits >= field.size())
        return false;
    for (std::size_t k = digits; k < field.size(); ++k) {
        if (field[k] < '0' || field[k] > '9')
            return false;
    }
    if (field.size() - digits > 12)
        return false;
    const std::int64_t value = leadingInteger(field.substr(i));
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return false;
    run = static_cast<std::int32_t>(value);
    return true;
}

FileRead readWholeFile(const std::string &path, std::string &content)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"),
                                                          &std::fclose);
    if (!file)
        return FileRead::OpenFailed;
    content.clear();
    // One allocation of the file's size; growing while reading copies a
    // large result file several times. Only a regular file has a size.
    struct stat info {};
    if (fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        content.append(buffer, got);
        if (got < sizeof buffer)
            break;
    }
    return std::ferror(file.get()) == 0 ? FileRead::Ok : FileRead::ReadFailed;
}

std::string_view TextLines::next()
{
    if (atEnd())
        return {};
    const std::size_t end = m_content.find('\n', m_pos);
    std::string_view line;
    if (end == std::string_view::npos) {
        line = m_content.substr(m_pos);
        m_pos = m_content.size();
    } else {
        line = m_content.substr(m_pos, end - m_pos);
        m_pos = end + 1;
    }
    return line;
}

int readRunHeader(const std::string &headerFile, std::int32_t run, RunHeader &header)
{
    std::string content;
    if (readWholeFile(headerFile, content) != FileRead::Ok)
        return LoadAccessError;
    if (content.size() < 10)
        return LoadFileEmpty;
    TextLines lines(content);
    for (;;) {
        const std::string_view line = lines.next();
        if (line.size() < 8)
            return LoadFileEmpty;
        const std::size_t semicolon = line.find(';');
        std::string_view kept =
            semicolon == std::string_view::npos ? line : line.substr(semicolon + 1);
        // The comment is a short text of at most 255 characters.
        kept = kept.substr(0, 255);
        if (leadingInteger(line.substr(0, semicolon)) != run)
            continue;
        const std::size_t next = kept.find(';');
        header.mhz = static_cast<double>(leadingInteger(kept.substr(0, next)));
        header.comment =
            next == std::string_view::npos ? std::string() : std::string(kept.substr(next + 1));
        return LoadOk;
    }
}

bool splitRecord(std::string_view line, RecordFields &fields)
{
    if (line.size() < 25)
        return false;
    std::size_t start = 0;
    for (int i = 0; i < 10; ++i) {
        const std::size_t semicolon = line.find(';', start);
        if (semicolon == std::string_view::npos)
            return false;
        fields.field[i] = line.substr(start, semicolon - start);
        start = semicolon + 1;
    }
    fields.field[10] = line.substr(start);
    return true;
}

NeverCalledName splitNeverCalled(std::string_view line)
{
    const std::size_t first = line.find(';');
    if (first == std::string_view::npos)
        return {{}, {}, line};
    const std::size_t second = line.find(';', first + 1);
    if (second == std::string_view::npos)
        return {line.substr(0, first), {}, line.substr(first + 1)};
    return {line.substr(0, first), line.substr(first + 1, second - first - 1),
            line.substr(second + 1)};
}

} // namespace tickmeter
