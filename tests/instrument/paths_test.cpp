#include "instrument/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace tickmeter;

TEST(Paths, NormalizePathList)
{
    struct Row
    {
        const char *in, *out;
    } rows[] = {
        {" :/a/:/b//: ", "/a:/b"},
        {"::/a", "/a"},       // leading colons go
        {"/a;;;;b", "/a;b"},  // ";;" shrinks until none is left
        {"/a::/b", "/a::/b"}, // an empty entry inside the list stays
        {"/a///", "/a"},      // every trailing "/"
        {"/a// :", "/a// "},  // blanks are trimmed before the colons, not after
        {"/", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(NormalizePathList(r.in), r.out) << '"' << r.in << '"';
}

TEST(Paths, ResolvePath)
{
    struct Row
    {
        const char *project, *in, *out;
    } rows[] = {
        {"/home/u/prj", "../lib", "/home/u/lib"},
        {"/home/u/prj/", "../lib", "/home/u/lib"}, // a trailing "/" of the project is ignored
        {"/home/u/prj", "./src", "/home/u/prj/src"},
        {"/home/u/prj", "/a/bb/../c", "/a/c"},
        {"/home/u/prj", ".", "/home/u/prj"},
        {"/home/u/prj", "..", "/home/u"},
        {"/home/u/prj", "../../x/", "/home/x/"},
        {"/home/u/prj", "/a/./b/./c", "/a/b/c"},
        {"/home/u/prj", "/a/b/../../c", "/c"},
        {"/home/u/prj", "/../x", "/x"},            // nothing in front of ".." to remove
        {"/home/u/prj", "/a/v1./b", "/a/v1./b"},   // "./" only as a whole path element
        {"/home/u/prj", "/a/v1../b", "/a/v1../b"}, // the same for "../"
        {"/home/u/prj", "lib", "/home/u/prj/lib"}, // plain relative names live in the project
        {"/home/u/prj", "lib/../inc/", "/home/u/prj/inc/"},
        {"prj", "../x", "prj/x"}, // a project directory without any "/"
        {"/home/u/prj", "", ""},
        {"", "lib", "lib"}, // no project directory: nothing to join
    };
    for (const Row &r : rows) {
        std::string path = r.in;
        EXPECT_EQ(ResolvePath(path, r.project), 0) << r.in;
        EXPECT_EQ(path, r.out) << r.project << " + " << r.in;
    }
}

TEST(Paths, ResolvePathList)
{
    struct Row
    {
        const char *in, *out;
    } rows[] = {
        {"../common", "/home/u/common"}, // no ":": one entry
        {"/home/u/prj:../common: ./src", "/home/u/prj:/home/u/common:/home/u/prj/src"},
        {"a:", "/home/u/prj/a:"}, // an empty last entry stays empty
        {"a::b", "/home/u/prj/a::/home/u/prj/b"},
    };
    for (const Row &r : rows) {
        std::string text = r.in;
        EXPECT_EQ(ResolvePathList(text, "/home/u/prj"), 0);
        EXPECT_EQ(text, r.out) << r.in;
    }
}

TEST(Paths, DirectoryExists)
{
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "tickmeter-paths-XXXXXX").string();
    const fs::path dir = ::mkdtemp(tmpl.data());
    std::ofstream(dir / "file.pas") << "unit x;\n";
    EXPECT_TRUE(DirectoryExists(dir.string()));
    EXPECT_TRUE(DirectoryExists(dir.string() + "/"));
    EXPECT_FALSE(DirectoryExists((dir / "file.pas").string())); // "file.pas/." is no entry
    EXPECT_FALSE(DirectoryExists((dir / "missing").string()));
    fs::remove_all(dir);
}
