#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tickmeter {

// Load status codes of a run: 0 or more success.
enum LoadStatusCode : int {
    LoadOk = 0,
    LoadAccessError = -1, // a file cannot be opened or read, or a record is malformed
    LoadFileEmpty = -2,   // no usable line for the wanted run in the run header file
    LoadHistoryError = -3 // a history line with fewer than five ","
};

// The main window's status-bar text for a load status: "Waiting",
// "Error in History File", "File empty" or "Error at file access".
const char *loadStatusText(int status);

// Companion files of the result file P (normally "x.txt"): the run header
// file P without its last character plus "2", the never-called and history
// files P without its last three characters plus "nev" or "hst".
std::string runHeaderPath(const std::string &resultFile);
std::string neverCalledPath(const std::string &resultFile);
std::string historyPath(const std::string &resultFile);

// The leading integer of a numeric field: blanks skipped, an optional sign,
// then the digits up to the first other character; 0 when there are none.
// Values beyond the 64-bit range saturate.
std::int64_t leadingIntegerOfAnyField(std::string_view field);

// Reads up to eight decimal digits from p (of which `available` bytes may be
// read) into value, behind the digits it holds already; returns how many
// digits there were. Eight bytes are examined at once: each byte is a
// digit exactly when its high half is 3 and adding 6 keeps it so, and the
// first byte that is not ends the number. A carry out of a byte that is no
// digit only reaches bytes behind it.
inline std::size_t eightDigits(const char *p, std::size_t available, std::uint64_t &value)
{
    if (available < 8) {
        // A short field, digit by digit; copying part of a word would cost
        // more than it saves.
        std::size_t count = 0;
        while (count < available && static_cast<unsigned char>(p[count] - '0') < 10)
            value = value * 10 + static_cast<unsigned>(p[count++] - '0');
        return count;
    }
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    constexpr std::uint64_t highHalves = 0xF0F0F0F0F0F0F0F0ULL;
    constexpr std::uint64_t threes = 0x3030303030303030ULL;
    const std::uint64_t notDigit =
        ((word & highHalves) ^ threes) | (((word + 0x0606060606060606ULL) & highHalves) ^ threes);
    const std::size_t count =
        notDigit == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(notDigit) / 8);
    if (count == 0)
        return 0;
    // The digits moved to the top bytes, zero digits in front of them, then
    // combined pairwise: two digits, four, eight.
    word = (word & 0x0F0F0F0F0F0F0F0FULL) << (8 * (8 - count));
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFULL;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFULL;
    word = (word * 10000 + (word >> 32)) & 0xFFFFFFFFULL;
    static constexpr std::uint64_t scale[9] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
    value = value * scale[count] + word;
    return count;
}

// The same, quicker for the usual field of a few digits; a loaded run reads
// several numbers per method.
inline std::int64_t leadingInteger(std::string_view field)
{
    if (field.empty())
        return 0;
    if (field.size() <= 18 && static_cast<unsigned char>(field[0] - '0') < 10) {
        // Up to 18 digits, without blanks or sign before them, cannot
        // overflow. A long field starts with eight digits at once.
        std::uint64_t value = 0;
        std::size_t i = 0;
        if (field.size() >= 8) {
            i = eightDigits(field.data(), field.size(), value);
            if (i < 8)
                return static_cast<std::int64_t>(value);
        }
        for (; i < field.size(); ++i) {
            const unsigned digit = static_cast<unsigned char>(field[i] - '0');
            if (digit >= 10)
                break;
            value = value * 10 + digit;
        }
        return static_cast<std::int64_t>(value);
    }
    return leadingIntegerOfAnyField(field);
}

// A run number must be a complete signed 32-bit number, blanks before it
// allowed. Returns false for anything else.
bool parseRunNumberOfAnyField(std::string_view field, std::int32_t &run);
// The same, at once for the usual run number of one to nine plain digits
// (which cannot leave the 32-bit range); every line of a result file has one.
inline bool parseRunNumber(std::string_view field, std::int32_t &run)
{
    if (field.empty() || field.size() > 9)
        return parseRunNumberOfAnyField(field, run);
    std::int32_t value = 0;
    for (const char c : field) {
        const unsigned digit = static_cast<unsigned char>(c - '0');
        if (digit >= 10)
            return parseRunNumberOfAnyField(field, run);
        value = value * 10 + static_cast<std::int32_t>(digit);
    }
    run = value;
    return true;
}

enum class FileRead { Ok, OpenFailed, ReadFailed };

// Reads a whole file into `content`.
FileRead readWholeFile(const std::string &path, std::string &content);

// A file's bytes, in storage kept from one file to the next: a file whose
// size is known is read with one system call straight into it, and nothing
// is cleared beforehand.
//
// A reader that may stop before the end of a file reads it piece by piece
// instead (open, then readMore until it has what it needs): room for the
// whole file is made at once, and each piece is read behind the last one.
class FileBuffer
{
public:
    FileBuffer() = default;
    FileBuffer(const FileBuffer &) = delete;
    FileBuffer &operator=(const FileBuffer &) = delete;
    FileBuffer(FileBuffer &&other) noexcept { *this = std::move(other); }
    FileBuffer &operator=(FileBuffer &&other) noexcept
    {
        if (this != &other) {
            close();
            m_data = std::move(other.m_data);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
            m_fd = std::exchange(other.m_fd, -1);
            m_failed = other.m_failed;
        }
        return *this;
    }
    ~FileBuffer() { close(); }

    FileRead read(const std::string &path);
    std::string_view text() const { return {m_data.get(), m_size}; }

    // Opens `path` for reading piece by piece, with no bytes read yet.
    // Returns Ok or OpenFailed.
    FileRead open(const std::string &path);
    // Appends the next piece of the opened file to text(); the text may
    // move when the file has grown since it was opened. Returns false, and
    // closes the file, once its end is reached or reading fails.
    bool readMore();
    // Whether the file is read to its end (or no longer can be).
    bool finished() const { return m_fd < 0; }
    bool readFailed() const { return m_failed; }
    // Stops reading the opened file; what was read stays.
    void close();

private:
    void makeRoom(std::size_t wanted);

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    int m_fd = -1; // the file opened for reading piece by piece
    bool m_failed = false;
};

// Walks the lines of a file's content. A line ends with a line feed, which
// is not part of it; every other byte (a carriage return too) is kept. The
// end of the content is reached after the last line feed, or after a last
// line without one.
class TextLines
{
public:
    explicit TextLines(std::string_view content) : m_content(content) {}
    bool atEnd() const { return m_pos >= m_content.size(); }
    // The next line; an empty view at the end.
    std::string_view next();

private:
    std::string_view m_content;
    std::size_t m_pos = 0;
};

struct RunHeader
{
    double mhz = 0;
    std::string comment;
};

// Finds the line of run `run` in the run header file. Returns LoadOk,
// LoadAccessError when the file cannot be opened or read, or LoadFileEmpty
// when it is shorter than 10 bytes, has a line shorter than 8 characters
// before the run, or ends before it.
int readRunHeader(const std::string &headerFile, std::int32_t run, RunHeader &header);
// What a failed readRunHeader of the result file's run `run` met, naming the
// file: the result file when it is missing too, else the run header file with
// `readError` (the errno of the failed read) or the missing run.
std::string runHeaderError(const std::string &resultFile, std::int32_t run, int status,
                           int readError);

// The eleven fields of one result record (field 1, the run, included).
struct RecordFields
{
    std::array<std::string_view, 11> field;
};

// Splits a record line: false when it has fewer than 10 ";" or fewer than
// 25 characters. Field 11 is everything after the 10th ";".
bool splitRecord(std::string_view line, RecordFields &fields);

struct NeverCalledName
{
    std::string_view unit, cls, method;
};

// A never-called line: unit, class and the rest as the method. Where a
// ";" is missing, the names before it are empty and the remaining text is
// the method ("Unit1;Proc" has no class).
NeverCalledName splitNeverCalled(std::string_view line);

} // namespace tickmeter
