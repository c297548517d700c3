/*
 * Each ResultSet owns one directory that is created empty in the constructor and deleted with
 * everything in it in the destructor. Every file in it is named "prog" plus an extension, so one
 * test's result, header and history files sit side by side. The free helpers build record lines in
 * the field order the loader reads. They also read method names back from column 3 of a grid's
 * 1-based rows.
 */
#pragma once

// Writes small result file sets (result, run header, never-called and
// history files) into a fresh temporary directory for one test.
#include "viewer/resultviewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tickmeter::test {

class ResultSet
{
public:
    ResultSet()
    {
        // Static, so it keeps rising across every ResultSet in the process and two sets made in
        // one test get different directories.
        static int counter = 0;
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterized gtest names contain '/', which would otherwise turn into nested
        // subdirectories.
        for (char &c : name) {
            if (c == '/')
                c = '_';
        }
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("tickmeter_viewer_" + name + "_" + std::to_string(++counter));
        // Clears anything left under the same name by an earlier process before the directory is
        // made fresh.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~ResultSet() { std::filesystem::remove_all(m_dir); }

    std::string path(const std::string &extension) const
    {
        // For example path("hst") gives <dir>/prog.hst.
        return (m_dir / ("prog." + extension)).string();
    }
    std::string resultFile() const { return path("txt"); }

    void write(const std::string &extension, const std::string &content) const
    {
        // The temporary stream is closed at the end of the statement, so a read right after sees
        // the content; binary mode keeps "\n" untranslated.
        std::ofstream(path(extension), std::ios::binary) << content;
    }
    void writeLines(const std::string &extension, const std::vector<std::string> &lines) const
    {
        std::string content;
        // Every line, including the last, ends in "\n"; an empty vector writes an empty file.
        for (const std::string &line : lines)
            content += line + "\n";
        write(extension, content);
    }
    std::string read(const std::string &extension) const
    {
        // A missing file leaves the stream failed, which gives an empty string.
        std::ifstream in(path(extension), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_dir;
};

// A result record line of run `run`.
inline std::string record(int run, const std::string &unit, const std::string &cls,
                          const std::string &method, long long calls, long long rt, long long rtSum,
                          long long rtChild, long long rtSumChild, const std::string &percent = "0",
                          const std::string &percentChild = "0")
{
    // The percent argument lands fifth, before calls. For example record(1, "Unit1", "TA",
    // "Gamma", 10, 5, 50, 5, 50) gives "1;Unit1;TA;Gamma;0;10;5;50;5;50;0".
    return std::to_string(run) + ";" + unit + ";" + cls + ";" + method + ";" + percent + ";" +
           std::to_string(calls) + ";" + std::to_string(rt) + ";" + std::to_string(rtSum) + ";" +
           std::to_string(rtChild) + ";" + std::to_string(rtSumChild) + ";" + percentChild;
}

// The Details row showing `method`, or 0.
inline int detailsRowOf(const ViewerState &state, const std::string &method)
{
    // Returns the first matching row, so with duplicate method names later rows are never found.
    for (int row = 1; row <= state.measuredCount; ++row) {
        if (state.grid(ViewTable::Details).cell(3, row) == method)
            return row;
    }
    return 0;
}

// The method names of Details rows 1..measuredCount, top to bottom.
inline std::vector<std::string> detailsMethods(const ViewerState &state)
{
    std::vector<std::string> methods;
    for (int row = 1; row <= state.measuredCount; ++row)
        methods.emplace_back(state.grid(ViewTable::Details).cell(3, row));
    return methods;
}

// The method names of the filled rows of a ranking table.
inline std::vector<std::string> rankedMethods(const ViewerState &state, ViewTable table)
{
    std::vector<std::string> methods;
    // filledRows is indexed by the table's enum value; rows past it are not read.
    for (int row = 1; row <= state.filledRows[static_cast<std::size_t>(table)]; ++row)
        methods.emplace_back(state.grid(table).cell(3, row));
    return methods;
}

} // namespace tickmeter::test
