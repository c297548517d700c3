#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
std::int64_t leadingInteger(std::string_view field);

// A run number must be a complete signed 32-bit number, blanks before it
// allowed. Returns false for anything else.
bool parseRunNumber(std::string_view field, std::int32_t &run);

enum class FileRead { Ok, OpenFailed, ReadFailed };

// Reads a whole file into `content`.
FileRead readWholeFile(const std::string &path, std::string &content);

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
