/*
 * Checks the INI code from parsed text through to files on disk. The IniDocument tests cover the
 * line rules for sections, keys, comments and blanks, key lookup with and without case, integer
 * parsing, and how edits and serialize() lay the text out. The IniFile tests check that each call
 * reads the file as it is at that moment. They also check that a write keeps the file's mode and
 * owner and leaves nothing else in the directory, that new files follow the umask, and that failed
 * writes report an error.
 */
#include "ini/inifile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tickmeter::IniDocument;
using tickmeter::IniFile;
using tickmeter::parseIniInt;

namespace {

// Here operator/ yields an fs::path, so results go straight into std::filesystem calls; the
// directory and everything in it is removed on destruction.
class TempDir
{
public:
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "tickmeter-ini-XXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    fs::path operator/(const std::string &name) const { return m_path / name; }
    const fs::path &path() const { return m_path; }

private:
    fs::path m_path;
};

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary ofstream is flushed and closed at the end of the statement, before the next line
// reads the file.
void spit(const fs::path &p, const std::string &text)
{
    std::ofstream(p, std::ios::binary) << text;
}

} // namespace

TEST(IniParse, ReadsKeysByTheLineRules)
{
    // One text for each line rule: a key before any section, a padded header ending in CR, a ';'
    // comment, a blank line, padded key and value, '=' inside a value, a line without '=', a
    // repeated key and an empty value.
    const IniDocument doc = IniDocument::parse("stray=before any section\n"
                                               "  [PROFILER]  \r\n"
                                               "; THREADS=9\n"
                                               "\n"
                                               "  DLIB  =  /opt/kylix dir  \r\n"
                                               "PATH=/a=b\n"
                                               "no equals sign here\n"
                                               "DLIB=/second\n"
                                               "empty=\n"
                                               "[Other]\n"
                                               "dlib=lower\n");
    // Every lookup passes the default "dflt", so an expected "dflt" means nothing was found; DLIB
    // also appears later as /second, so the first row shows that the earlier line wins.
    struct Row
    {
        const char *section, *key, *expected;
    } rows[] = {
        {"PROFILER", "DLIB", "/opt/kylix dir"}, // blanks around key and value go, inner stay
        {"PROFILER", "PATH", "/a=b"},           // split at the first "="
        {"PROFILER", "THREADS", "dflt"},        // comment line
        {"PROFILER", "stray", "dflt"},          // lines before the first section are ignored
        {"PROFILER", "empty", ""},              // present but empty is not the default
        {"profiler", "DLIB", "dflt"},           // section names match case included
        {"Other", "DLIB", "dflt"},              // key names match case included
        {"Other", "dlib", "lower"},
        {"Missing", "DLIB", "dflt"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(doc.readText(r.section, r.key, "dflt"), r.expected) << r.section << "/" << r.key;
}

TEST(IniParse, KeysWithoutRegardToCaseWhenAsked)
{
    using tickmeter::KeyMatch;
    const IniDocument doc = IniDocument::parse("[Directories]\nOutputDir=/out\noutputdir=/late\n"
                                               "SearchPath=/exact\n[Compiler]\nA=8\n");
    // IgnoreCase relaxes only the key: the "directories" lookup below still misses its section. Of
    // OutputDir and outputdir, the earlier line answers.
    EXPECT_EQ(doc.readText("Directories", "OutPutDir", "", KeyMatch::IgnoreCase), "/out");
    EXPECT_EQ(doc.readText("Directories", "OutPutDir", "none"), "none");
    EXPECT_EQ(doc.readText("Directories", "outputdir", "", KeyMatch::IgnoreCase),
              "/out"); // the first of any case
    EXPECT_EQ(doc.readInt("Compiler", "a", 9, KeyMatch::IgnoreCase), 8);
    EXPECT_EQ(doc.readText("directories", "SearchPath", "none", KeyMatch::IgnoreCase), "none");
}

TEST(IniParse, ByteOrderMarkBeforeTheFirstSection)
{
    IniDocument doc = IniDocument::parse("\xEF\xBB\xBF[PROFILER]\r\nDLIB=/opt/k\r\n");
    EXPECT_EQ(doc.readText("PROFILER", "DLIB", ""), "/opt/k");
    doc.writeText("PROFILER", "LOCALINDEX", "7");
    // The byte order mark and the CRs are gone, the new key follows the last key of its section,
    // and the section ends with a blank line.
    EXPECT_EQ(doc.serialize(), "[PROFILER]\nDLIB=/opt/k\nLOCALINDEX=7\n\n");
}

TEST(IniParse, IntegerValues)
{
    // parseIniInt accepts an optional sign with decimal digits, or 0x/0X hex digits, only when the
    // whole text is used and the value fits an int. 0x7FFFFFFF is the largest accepted;
    // 99999999999 and 0x100000000 overflow and give no value.
    struct Row
    {
        const char *text;
        std::optional<int> value;
    } rows[] = {
        {"0", 0},
        {"42", 42},
        {"-1", -1},
        {"+7", 7},
        {"0x1", 1},
        {"0X1f", 31},
        {"0x7FFFFFFF", 2147483647},
        {"yes", {}},
        {"", {}},
        {"12abc", {}},
        {"0x", {}},
        {"0x-1", {}},
        {"+-1", {}},
        {"1 2", {}},
        {"99999999999", {}},
        {"0x100000000", {}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(parseIniInt(r.text), r.value) << '"' << r.text << '"';

    // readInt gives the default both for a missing key (D) and for text that does not parse (B).
    const IniDocument doc = IniDocument::parse("[S]\nA=0x1\nB=yes\nC= 12 \n");
    EXPECT_EQ(doc.readInt("S", "A", 5), 1);
    EXPECT_EQ(doc.readInt("S", "B", 5), 5);
    EXPECT_EQ(doc.readInt("S", "C", 5), 12); // the value is trimmed before parsing
    EXPECT_EQ(doc.readInt("S", "D", 5), 5);
}

TEST(IniWrite, ReplacesInPlaceAppendsNewAndRewritesLayout)
{
    // Layout under test: a comment and a key before the first section, a duplicate x inside A, and
    // A opened again after B.
    IniDocument doc = IniDocument::parse("; IDE comment\n"
                                         "orphan=1\n"
                                         "[A]\n"
                                         "x = 1\n"
                                         "y=2\n"
                                         "x=dup\n"
                                         "[B]\n"
                                         "z=3\n"
                                         "[A]\n"
                                         "w=4\n");
    EXPECT_EQ(doc.readText("A", "w", ""), "4"); // a section named twice continues the first
    doc.writeText("A", "x", "one");             // first occurrence replaced in place
    doc.writeText("A", "new", "5");             // appended at the end of its section
    doc.writeText("C", "k", " v "); // new section at the end; the value is written as given
    // Neither the leading comment nor the orphan key survives, the second [A] is merged into the
    // first, and every section is followed by a blank line.
    EXPECT_EQ(doc.serialize(), "[A]\n"
                               "x=one\n"
                               "y=2\n"
                               "x=dup\n"
                               "w=4\n"
                               "new=5\n"
                               "\n"
                               "[B]\n"
                               "z=3\n"
                               "\n"
                               "[C]\n"
                               "k= v \n"
                               "\n");
    // The replaced value is read, not the later x=dup, so the first occurrence stays the one that
    // counts.
    EXPECT_EQ(doc.readText("A", "x", ""), "one");

    // hasKey being false afterwards means the later x=dup line went too. A second delete, or a
    // delete in a missing section, returns false.
    EXPECT_TRUE(doc.deleteKey("A", "x"));
    EXPECT_FALSE(doc.hasKey("A", "x"));
    EXPECT_FALSE(doc.deleteKey("A", "x"));
    EXPECT_FALSE(doc.deleteKey("Nope", "x"));
}

TEST(IniFile, MissingFileReadsDefaultsAndFirstWriteCreatesIt)
{
    TempDir dir;
    const IniFile ini((dir / "profiler.cfi").string());
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readText("PROFILER", "DLIB", "/root/kylix"), "/root/kylix");
    EXPECT_EQ(ini.readInt("PROFILER", "AUTO", 1), 1);
    ASSERT_EQ(ini.writeText("PROFILER", "LOCALINDEX", "123"), tickmeter::IniOk);
    EXPECT_EQ(slurp(dir / "profiler.cfi"), "[PROFILER]\nLOCALINDEX=123\n\n");
}

TEST(IniFile, EveryCallSeesTheFileAsItIsNow)
{
    TempDir dir;
    const fs::path p = dir / "profile.ini";
    spit(p, "[PROFILER]\nTHREADS=1\n");
    const IniFile ini(p.string());
    EXPECT_EQ(ini.readInt("PROFILER", "THREADS", 0), 1);
    spit(p, "[PROFILER]\nTHREADS=0\nSCREEN-X=17\n"); // another program changed it
    EXPECT_EQ(ini.readInt("PROFILER", "THREADS", 1), 0);
    // The write starts from the file's current text, so SCREEN-X, added by another program,
    // survives.
    ASSERT_EQ(ini.writeText("PROFILER", "THREADS", "1"), tickmeter::IniOk);
    EXPECT_EQ(slurp(p), "[PROFILER]\nTHREADS=1\nSCREEN-X=17\n\n");
}

TEST(IniFile, WriteReplacesTheFileWholeAndLeavesNoTemporary)
{
    TempDir dir;
    const fs::path p = dir / "x.ini";
    spit(p, "[S]\nk=v\n");
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(IniFile(p.string()).writeText("S", "k", "w"), tickmeter::IniOk);
    EXPECT_EQ(slurp(p), "[S]\nk=w\n\n");
    // The file keeps its permissions, and only the file itself is left.
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // Through a link, the file it names is rewritten and the link stays.
    fs::create_symlink(p, dir / "link.ini");
    ASSERT_EQ(IniFile((dir / "link.ini").string()).writeText("S", "k", "via link"),
              tickmeter::IniOk);
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(slurp(p), "[S]\nk=via link\n\n");
}

TEST(IniFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirOwner)
{
    TempDir dir;
    // The expected 0640 is 0666 masked by 027: group write and all of the others' bits are
    // cleared. The old mask is restored right after the write.
    const mode_t old = ::umask(027);
    ASSERT_EQ(IniFile((dir / "new.ini").string()).writeText("S", "k", "v"), tickmeter::IniOk);
    ::umask(old);
    EXPECT_EQ(fs::status(dir / "new.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a file to another owner needs privileges";
    const fs::path p = dir / "users.ini";
    spit(p, "[S]\nk=v\n");
    // After the rewrite, stat must still report these two ids, so the replaced file keeps the old
    // owner and group.
    ASSERT_EQ(::chown(p.c_str(), 4321, 4322), 0);
    ASSERT_EQ(IniFile(p.string()).writeText("S", "k", "w"), tickmeter::IniOk);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

TEST(IniFile, FailedWritesAreReportedAndChangeNothing)
{
    TempDir dir;
    // No directory to write into.
    EXPECT_EQ(IniFile((dir / "gone" / "profiler.cfi").string()).writeText("S", "k", "v"),
              tickmeter::IniWriteFailed);
    // The path names a directory: the text can be written beside it but not
    // put in its place, and the temporary file is cleaned away.
    fs::create_directory(dir / "busy.ini");
    // Here any error code passes, unlike the missing-directory case, which must give
    // IniWriteFailed.
    EXPECT_NE(IniFile((dir / "busy.ini").string()).writeText("S", "k", "v"), tickmeter::IniOk);
    EXPECT_TRUE(fs::is_directory(dir / "busy.ini"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // Saving a whole document into a missing directory fails the same way.
    EXPECT_EQ(IniFile((dir / "gone" / "rc").string()).save(IniDocument()),
              tickmeter::IniWriteFailed);
}
