/*
 * Reads the files of a measured run. Companion file names are derived from the result file name.
 * Files are loaded through FileBuffer, either whole or piece by piece, and their lines are walked
 * with TextLines. Records are split at their first ten ";", and numbers are read by digit scans
 * that look at eight bytes at a time, with slower paths for blanks, signs and overflow. Failures
 * come back as the negative LoadStatusCode values; loadStatusText turns these into status-bar
 * texts, and runHeaderError turns them into a message that names the file concerned.
 */
#include "viewer/resultfiles.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tickmeter {

const char *loadStatusText(int status)
{
    // Zero and every positive status count as success and show as waiting.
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
    // A path shorter than count leaves an empty stem, so "ab" passed to neverCalledPath gives
    // "nev".
    return path.substr(0, path.size() >= count ? path.size() - count : 0);
}

std::string runHeaderPath(const std::string &resultFile)
{
    // E.g. "run.txt" becomes "run.tx2".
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

std::int64_t leadingIntegerOfAnyField(std::string_view field)
{
    const char *p = field.data();
    const std::size_t size = field.size();
    std::size_t i = 0;
    while (i < size && p[i] == ' ')
        ++i;
    bool negative = false;
    if (i < size && (p[i] == '-' || p[i] == '+')) {
        negative = p[i] == '-';
        ++i;
    }
    // Up to 16 digits, read eight at a time, cannot overflow; nearly every
    // number is that short.
    const std::size_t digits = i;
    std::uint64_t quick = 0;
    for (int chunk = 0; chunk < 2; ++chunk) {
        // Each call appends to quick; a chunk of fewer than eight digits ends the number, so at
        // most sixteen digits are read here.
        const std::size_t taken = eightDigits(p + i, size - i, quick);
        i += taken;
        if (taken < 8)
            break;
    }
    // The number ended within sixteen digits, at the field's end or at a non-digit byte. The
    // unsigned difference wraps for bytes below '0', so one compare tests both bounds.
    if (i == size || static_cast<unsigned char>(p[i] - '0') >= 10) {
        const auto value = static_cast<std::int64_t>(quick);
        return negative ? -value : value;
    }
    // Longer: accumulate as a negative number, whose range holds the
    // smallest value too, and saturate.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (i = digits; i < size && p[i] >= '0' && p[i] <= '9'; ++i) {
        const int digit = p[i] - '0';
        // Stops before value * 10 - digit would pass the lowest value; from then on the value
        // stays at the lowest and the remaining digits change nothing.
        if (value < (lowest + digit) / 10) {
            value = lowest;
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // A positive number whose magnitude reached the lowest value cannot be negated, so it becomes
    // the largest value: 9223372036854775808 gives 9223372036854775807.
    return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

bool parseRunNumberOfAnyField(std::string_view field, std::int32_t &run)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    std::size_t digits = i;
    if (digits < field.size() && (field[digits] == '-' || field[digits] == '+'))
        ++digits;
    // A field of only blanks, or of blanks and a sign, holds no digits.
    if (digits >= field.size())
        return false;
    // Everything after the sign must be a digit, so trailing blanks or other text reject the
    // field.
    for (std::size_t k = digits; k < field.size(); ++k) {
        if (field[k] < '0' || field[k] > '9')
            return false;
    }
    // More than twelve digits are rejected, even when they are leading zeros. Twelve digits always
    // fit the 64-bit result, so the range check below sees the true value.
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
    FileBuffer buffer;
    const FileRead result = buffer.read(path);
    // A read that failed part way still hands over the bytes read so far; only a failed open
    // leaves content untouched.
    if (result != FileRead::OpenFailed)
        content.assign(buffer.text());
    return result;
}

FileRead FileBuffer::read(const std::string &path)
{
    // Earlier bytes stay in storage but no longer count as text.
    m_size = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileRead::OpenFailed;
    // One byte to spare, so that the read after the whole file sees its end.
    std::size_t wanted = 1 << 16;
    struct stat info
    {
    };
    // Only a regular file of nonzero size is sized ahead. Pipes, devices and empty files start
    // with 1 << 16 bytes and grow.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        wanted = static_cast<std::size_t>(info.st_size) + 1;
    if (m_capacity < wanted) {
        // The old bytes are not needed here, so a larger array replaces the old one without
        // copying; storage never shrinks.
        m_data.reset(new char[wanted]);
        m_capacity = wanted;
    }
    FileRead result = FileRead::Ok;
    for (;;) {
        // When the file has grown past its known size, or its size was unknown, the storage
        // doubles and keeps the bytes read so far.
        if (m_size == m_capacity) {
            std::unique_ptr<char[]> larger(new char[m_capacity * 2]);
            std::memcpy(larger.get(), m_data.get(), m_size);
            m_data = std::move(larger);
            m_capacity *= 2;
        }
        const ssize_t got = ::read(fd, m_data.get() + m_size, m_capacity - m_size);
        if (got > 0) {
            m_size += static_cast<std::size_t>(got);
            continue;
        }
        // A read interrupted by a signal is repeated.
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 is the end of the file. A failure reports ReadFailed, but text() still
        // holds what was read.
        if (got < 0)
            result = FileRead::ReadFailed;
        break;
    }
    ::close(fd);
    return result;
}

FileRead FileBuffer::open(const std::string &path)
{
    // A file still open from an earlier piece-by-piece read is closed first; the storage is kept
    // and only its count is reset.
    close();
    m_size = 0;
    m_failed = false;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return FileRead::OpenFailed;
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        makeRoom(static_cast<std::size_t>(info.st_size) + 1);
    return FileRead::Ok;
}

bool FileBuffer::readMore()
{
    // Pieces small enough to be walked while they are still in the cache.
    constexpr std::size_t kPiece = 1 << 17;
    if (m_fd < 0)
        return false;
    for (;;) {
        // A file of known size has room for one byte more, so that the
        // read that finds its end needs none; only a file that has grown
        // meanwhile, or one of unknown size, is moved to larger storage.
        if (m_size == m_capacity)
            makeRoom(std::max(m_capacity * 2, m_size + kPiece));
        // At most kPiece bytes are read per call, even with more room, and the call returns after
        // the first read that gets bytes.
        const std::size_t room = std::min(kPiece, m_capacity - m_size);
        const ssize_t got = ::read(m_fd, m_data.get() + m_size, room);
        if (got > 0) {
            m_size += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // The end of the file (0) leaves m_failed false, and a failed read sets it; both close the
        // file, so finished() turns true.
        m_failed = got < 0;
        close();
        return false;
    }
}

void FileBuffer::makeRoom(std::size_t wanted)
{
    if (m_capacity >= wanted)
        return;
    std::unique_ptr<char[]> larger(new char[wanted]);
    // The bytes read so far are copied, so text gathered piece by piece survives the move.
    if (m_size > 0)
        std::memcpy(larger.get(), m_data.get(), m_size);
    m_data = std::move(larger);
    m_capacity = wanted;
}

void FileBuffer::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting m_fd makes a second close harmless and marks the reader finished.
    m_fd = -1;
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
    // Content under ten bytes counts as empty, not as an access error.
    if (content.size() < 10)
        return LoadFileEmpty;
    TextLines lines(content);
    for (;;) {
        const std::string_view line = lines.next();
        // A short line stops the search with LoadFileEmpty; the empty view returned at the end is
        // short too, so the loop always ends.
        if (line.size() < 8)
            return LoadFileEmpty;
        const std::size_t semicolon = line.find(';');
        std::string_view kept =
            semicolon == std::string_view::npos ? line : line.substr(semicolon + 1);
        // The comment is a short text of at most 255 characters.
        kept = kept.substr(0, 255);
        // The run number is the leading integer before the first ";"; with no ";" the whole line
        // is read.
        if (leadingInteger(line.substr(0, semicolon)) != run)
            continue;
        const std::size_t next = kept.find(';');
        // The field after the run gives mhz and the rest after the next ";" the comment:
        // "7;400;test run" gives 400 and "test run".
        header.mhz = static_cast<double>(leadingInteger(kept.substr(0, next)));
        header.comment =
            next == std::string_view::npos ? std::string() : std::string(kept.substr(next + 1));
        return LoadOk;
    }
}

std::string runHeaderError(const std::string &resultFile, std::int32_t run, int status,
                           int readError)
{
    const std::string headerFile = runHeaderPath(resultFile);
    // Any status other than an access error means the file was read but held no line for the run.
    if (status != LoadAccessError)
        return headerFile + ": no run header line of run " + std::to_string(run);
    struct stat info
    {
    };
    // Without the result file itself, that is what is missing; a folder
    // given for it is named as such, not by a header path made from its name.
    if (::stat(resultFile.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return resultFile + ": " + std::strerror(ENOENT);
    } else if (S_ISDIR(info.st_mode)) {
        return resultFile + ": " + std::strerror(EISDIR);
    }
    // Any other stat failure falls through to the header file's own read error.
    return headerFile + ": " + std::strerror(readError);
}

bool splitRecord(std::string_view line, RecordFields &fields)
{
    if (line.size() < 25)
        return false;
    // The separators are found eight bytes at a time: a byte of the word
    // equal to ";" becomes zero after the exclusive or, and the zero test
    // below marks exactly those bytes (no carry crosses a byte).
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t semicolons = 0x3B3B3B3B3B3B3B3BULL;
    const char *p = line.data();
    const std::size_t size = line.size();
    std::size_t start = 0;
    int found = 0;
    std::size_t at = 0;
    // Whole eight-byte words are scanned first; the tail of fewer than eight bytes is checked byte
    // by byte below, with the same start and count.
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + at, 8);
        // After the swap the first byte of the line is the lowest one on any machine, so the
        // trailing zero bits divided by eight give its offset.
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        const std::uint64_t x = word ^ semicolons;
        std::uint64_t zero = ~(((x & low7) + low7) | x | low7);
        // Each set bit marks one ";" of this word. Clearing the lowest set bit walks them in line
        // order, so a ";" at offsets 2 and 5 ends two fields there.
        while (zero != 0) {
            const std::size_t end = at + static_cast<std::size_t>(__builtin_ctzll(zero) / 8);
            fields.field[static_cast<std::size_t>(found)] = line.substr(start, end - start);
            start = end + 1;
            if (++found == 10) {
                // After the tenth ";" the rest of the line, further ";" included, becomes field 11
                // unsplit.
                fields.field[10] = line.substr(start);
                return true;
            }
            zero &= zero - 1;
        }
    }
    for (; at < size; ++at) {
        if (p[at] != ';')
            continue;
        fields.field[static_cast<std::size_t>(found)] = line.substr(start, at - start);
        start = at + 1;
        if (++found == 10) {
            fields.field[10] = line.substr(start);
            return true;
        }
    }
    // With fewer than ten ";" the fields found so far stay written, and false is returned.
    return false;
}

NeverCalledName splitNeverCalled(std::string_view line)
{
    const std::size_t first = line.find(';');
    // No ";" at all: the whole line is the method, and unit and class stay empty.
    if (first == std::string_view::npos)
        return {{}, {}, line};
    const std::size_t second = line.find(';', first + 1);
    // One ";": the text before it is the unit and the rest is the method.
    if (second == std::string_view::npos)
        return {line.substr(0, first), {}, line.substr(first + 1)};
    // Two or more: the method is everything after the second ";", further ";" included.
    return {line.substr(0, first), line.substr(first + 1, second - first - 1),
            line.substr(second + 1)};
}

} // namespace tickmeter
