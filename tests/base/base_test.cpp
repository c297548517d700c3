#include "base/ascii.h"
#include "base/files.h"

#include "tests/common/testfiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tickmeter {
namespace {

// Only the letters a to z change. Every length up to a few blocks, so that
// each way through whole blocks, words, half words and single bytes is
// taken; bytes next to the letters and bytes from 0x80 on stay as they are.
TEST(Ascii, UpperCasingChangesOnlyTheLettersAToZ)
{
    const std::string pattern = std::string("a@[`{zAZm\x80\xe1\xfa\0q;,", 16) + "xyzXYZ_09";
    for (std::size_t length = 0; length <= 3 * pattern.size(); ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += pattern[(i * 7 + length) % pattern.size()];
        std::string expected;
        for (char c : text)
            expected += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        EXPECT_EQ(UpperCase(text), expected) << "length " << length;
        std::string reused = "old contents that are longer than some of the texts";
        UpperCaseInto(text, reused);
        EXPECT_EQ(reused, expected);
        std::string appended = "x";
        AppendUpperCase(appended, text);
        EXPECT_EQ(appended, "x" + expected);
        // The copy writes exactly the text's length.
        std::string out(length + 2, '#');
        CopyUpperCase(out.data() + 1, text);
        EXPECT_EQ(out, "#" + expected + "#") << "length " << length;
    }
}

TEST(Ascii, SameTextIgnoresOnlyTheCaseOfAsciiLetters)
{
    EXPECT_TRUE(SameTextIgnoringCase("TForm1.Click", "tform1.CLICK"));
    EXPECT_TRUE(SameTextIgnoringCase("", ""));
    EXPECT_FALSE(SameTextIgnoringCase("abc", "abcd"));
    // "[" and "{" differ from "{" and "[" by the case bit but are no letters.
    EXPECT_FALSE(SameTextIgnoringCase("[", "{"));
    EXPECT_FALSE(SameTextIgnoringCase("\xe4", "\xc4"));
}

TEST(Files, ExistenceFollowsLinksOnlyWhenAsked)
{
    test::TempDir dir;
    test::writeFile(dir / "unit.pas", "unit U;");
    ASSERT_EQ(::symlink((dir / "gone.pas").c_str(), (dir / "dangling.paY").c_str()), 0);
    EXPECT_TRUE(FileExists(dir / "unit.pas"));
    EXPECT_TRUE(NameExists(dir / "unit.pas"));
    EXPECT_FALSE(FileExists(dir / "dangling.paY"));
    EXPECT_TRUE(NameExists(dir / "dangling.paY"));
    EXPECT_FALSE(FileExists(dir / "none"));
    EXPECT_FALSE(NameExists(""));
}

TEST(Files, WriteAllWritesEveryByteAndTheGuardCloses)
{
    test::TempDir dir;
    const std::string path = dir / "out.bin";
    // A megabyte with zero bytes in it: every byte arrives, in order.
    std::string data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    {
        FdGuard guard(fd);
        EXPECT_TRUE(WriteAll(fd, data));
    }
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the guard closed the descriptor";
    EXPECT_EQ(test::readFile(path), data);

    fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        FdGuard guard(fd);
        EXPECT_EQ(guard.release(), fd);
    }
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "a released descriptor stays open";
    // Writing to a read-only descriptor fails with errno set.
    errno = 0;
    EXPECT_FALSE(WriteAll(fd, "x"));
    EXPECT_EQ(errno, EBADF);
    ::close(fd);
}

} // namespace
} // namespace tickmeter
