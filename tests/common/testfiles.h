/*
 * Test helpers for files: a scratch directory that lives as long as its TempDir object, plus
 * whole-file binary reads and writes by path string.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tickmeter::test {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir
{
public:
    TempDir()
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "tickmeter-test-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place and creates the directory, so the template
        // string has to be a writable buffer.
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::string path() const { return m_path.string(); }
    std::string operator/(const std::string &name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string &path, const std::string &text)
{
    // Missing parent directories are created first, so a nested path under a TempDir can be
    // written in one call.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace tickmeter::test
