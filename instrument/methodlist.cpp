/*
 * Builds and writes the lines of the method list and sends them to a sink. StringListSink collects
 * lines in memory, while FileListSink writes them to a file and keeps the first errno it meets.
 * MethodListWriter turns each method, block or section into a "[+]number,name" line and takes its
 * "+" mark from a pending activation or from the previous list. It counts finished methods per
 * identity in m_overloads to add "#k" suffixes, and it either keeps lines while holding or passes
 * them to the sink, setting m_failed once a write fails.
 */
#include "instrument/methodlist.h"

#include "activation/methodlisttable.h"
#include "base/ascii.h"

#include <cassert>
#include <cerrno>

namespace tickmeter {

bool StringListSink::writeLine(std::string_view line)
{
    m_text += line;
    m_text += '\n';
    return true;
}

FileListSink::~FileListSink()
{
    if (m_file)
        std::fclose(m_file);
}

int FileListSink::open(const std::string &path)
{
    if (m_file)
        close();
    // Reopening first closes the old file, and any error from that close is dropped here, so the
    // new file starts with no recorded error.
    m_error = 0;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return errno > 0 ? -errno : -EIO;
    return 0;
}

bool FileListSink::writeLine(std::string_view line)
{
    if (!m_file) {
        // Only the first error is kept, so close() reports the earliest failure rather than a
        // later one.
        if (m_error == 0)
            m_error = EBADF;
        return false;
    }
    if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() ||
        std::fputc('\n', m_file) == EOF) {
        if (m_error == 0)
            m_error = errno > 0 ? errno : EIO;
        return false;
    }
    return true;
}

int FileListSink::close()
{
    // Without an open file this returns the recorded error, such as EBADF from a write made
    // without one, negated.
    if (!m_file)
        return -m_error;
    // The buffered tail is written here: a full disk may only show now.
    if (std::fflush(m_file) != 0 && m_error == 0)
        m_error = errno > 0 ? errno : EIO;
    if (std::fclose(m_file) != 0 && m_error == 0)
        m_error = errno > 0 ? errno : EIO;
    m_file = nullptr;
    return -m_error;
}

void MethodListWriter::BeginRun()
{
    m_overloads.clear();
    m_failed = false;
}

void MethodListWriter::BeginFile()
{
    m_overloads.clear();
}

void MethodListWriter::AddFinishedMethod(const std::string &identity)
{
    ++m_overloads[identity];
}

bool MethodListWriter::write(const std::string &line)
{
    // Held lines count as written; the sink is not touched and m_failed cannot change.
    if (m_holding) {
        m_held.push_back(line);
        return true;
    }
    // A missing sink counts as a failed write, and m_failed stays set until the next BeginRun().
    if (!m_sink || !m_sink->writeLine(line)) {
        m_failed = true;
        return false;
    }
    return true;
}

bool MethodListWriter::ReleaseLines(const std::vector<std::string> &lines)
{
    // Holding ends first so that write() reaches the sink; the kept lines are dropped and only
    // `lines` are written.
    m_holding = false;
    m_held.clear();
    bool ok = true;
    for (const std::string &line : lines)
        ok = write(line) && ok;
    return ok;
}

std::string_view MethodListWriter::Mark(std::string_view unitName, std::string_view className,
                                        std::string_view methodName, int level,
                                        PendingActivation &activation) const
{
    // A pending activation at this level wins and is used up even when the previous list would
    // also mark the line.
    if (activation.pending && activation.level == level) {
        activation.pending = false;
        return "+";
    }
    if (!m_previous || m_previous->empty())
        return {};
    // A class part "Foo." is looked up as "Foo".
    if (!className.empty() && className.back() == '.')
        className.remove_suffix(1);
    const int slot = m_previous->FindEntry(unitName, className, methodName);
    // Slot 0 means that no entry matched.
    return slot != 0 && m_previous->entry(slot).Activating ? "+" : "";
}

MethodLineResult MethodListWriter::WriteMethodLine(const MethodLineRequest &request,
                                                   PendingActivation &activation)
{
    MethodLineResult result;
    assert(!request.levels.empty());
    const int level = static_cast<int>(request.levels.size()) - 1;
    const std::string &classPart = request.levels.back().classPart;
    const std::string &topName = request.levels.front().name;

    // Level 0 is the outermost method. The mark is taken before the early return, so a pending
    // activation at a nested level is used up even when no line is written.
    result.instrumented = level == 0 || request.localProcedures || request.alwaysWrite;
    result.hasClassPart = !classPart.empty();
    const std::string_view mark =
        Mark(request.unitName,
             classPart.empty() ? MethodListTable::NoClass : std::string_view(classPart), topName,
             level, activation);
    if (!result.instrumented)
        return result;

    std::string namePart(request.unitName);
    namePart += '-';
    namePart += classPart;
    namePart += topName;
    result.identity = UpperCase(namePart);

    std::string line(mark);
    line += std::to_string(request.methodCounter);
    line += ',';
    line += namePart;
    // If AddFinishedMethod recorded this identity twice, the count is 2 and the line gets "#3";
    // the first method of an identity gets no suffix.
    if (const auto it = m_overloads.find(result.identity);
        it != m_overloads.end() && it->second > 0)
        line += '#' + std::to_string(it->second + 1);
    // The names of every level below the outermost are joined, so levels A, B, C give "(B-C)".
    if (level > 0) {
        line += '(';
        for (std::size_t i = 1; i < request.levels.size(); ++i) {
            if (i > 1)
                line += '-';
            line += request.levels[i].name;
        }
        line += ')';
    }
    result.written = write(line);
    return result;
}

bool MethodListWriter::WriteSectionLine(std::string_view unitName, Section section,
                                        int methodCounter, int level, PendingActivation &activation)
{
    const std::string_view name =
        section == Section::Initialization ? "INITIALIZATION" : "FINALIZATION";
    // Section lines get neither an overload suffix nor nested names.
    std::string line(Mark(unitName, MethodListTable::NoClass, name, level, activation));
    line += std::to_string(methodCounter);
    line += ',';
    line += unitName;
    line += '-';
    line += name;
    return write(line);
}

} // namespace tickmeter
