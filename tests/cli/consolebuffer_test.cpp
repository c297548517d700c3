#include "cli/consolebuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tickmeter::cli {
namespace {

struct Piece
{
    ConsoleBuffer::Stream stream;
    std::string bytes;
};

// Many lines go out in few pieces, each stream's lines whole and in order;
// a flush hands on what is left, standard output first.
TEST(ConsoleBuffer, LinesGoOutInLargePieces)
{
    std::vector<Piece> pieces;
    std::string expectedOut;
    {
        ConsoleBuffer console(
            [&pieces](ConsoleBuffer::Stream stream, std::string_view bytes) {
                pieces.push_back({stream, std::string(bytes)});
            });
        for (int i = 0; i < 20000; ++i) {
            const std::string text = "   --- unit" + std::to_string(i) + ".pas";
            console.line(ConsoleBuffer::Out, text);
            expectedOut += text + "\n";
        }
        console.line(ConsoleBuffer::Err, "Ready");
        console.line(ConsoleBuffer::Out, "Ready !");
        expectedOut += "Ready !\n";
        // Nothing is left behind until the end.
    }
    // 20,002 lines of about 20 bytes: a handful of 64 KiB pieces (more only
    // where the machine stalled past the delay).
    EXPECT_LT(pieces.size(), 200u);
    std::string out, err;
    for (const Piece &p : pieces) {
        EXPECT_EQ(p.bytes.back(), '\n'); // no line is cut between two pieces
        (p.stream == ConsoleBuffer::Out ? out : err) += p.bytes;
    }
    EXPECT_EQ(out, expectedOut);
    EXPECT_EQ(err, "Ready\n");
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_EQ(pieces.back().stream, ConsoleBuffer::Err);
}

TEST(ConsoleBuffer, FlushHandsOnAtOnce)
{
    std::vector<Piece> pieces;
    ConsoleBuffer console([&pieces](ConsoleBuffer::Stream stream, std::string_view bytes) {
        pieces.push_back({stream, std::string(bytes)});
    });
    console.line(ConsoleBuffer::Err, "Error at: a.pas");
    console.flush();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].bytes, "Error at: a.pas\n");
    console.flush();
    EXPECT_EQ(pieces.size(), 1u); // nothing to hand on: no empty write
}

} // namespace
} // namespace tickmeter::cli
