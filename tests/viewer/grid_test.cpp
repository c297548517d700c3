#include "resultset.h"

#include "viewer/resultgrid.h"
#include "viewer/resultviewer.h"
#include "viewer/timeformat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tickmeter {
namespace {

using test::record;
using test::ResultSet;

// Every cell of a grid against the texts it should hold.
void expectCells(const ResultGrid &grid, const std::vector<std::string> &texts)
{
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            const std::size_t i = static_cast<std::size_t>(row * grid.columnCount() + column);
            ASSERT_EQ(grid.cell(column, row), texts[i]) << column << "," << row;
        }
    }
}

TEST(ResultGrid, OverwrittenAndClearedCellsKeepTheOthersIntact)
{
    // Many rounds of overwriting and clearing make the grid reuse the room
    // of replaced texts and written numbers; every cell must keep its own
    // text throughout.
    ResultGrid grid(3, 40);
    std::vector<std::string> texts(3 * 40);
    for (int round = 0; round < 200; ++round) {
        for (int row = 0; row < 40; ++row) {
            for (int column = 0; column < 3; ++column) {
                if ((row * 3 + column + round) % 7 == 0)
                    continue;
                if ((row + column + round) % 11 == 0) {
                    // Numbers, written out only when the cells are read.
                    const double x = round * 1000.0 + row;
                    grid.setThousands(column, row, x);
                    texts[static_cast<std::size_t>(row * 3 + column)] = FormatThousands(x);
                    continue;
                }
                std::string text = std::to_string(round) + ":" + std::to_string(column) + "," +
                                   std::to_string(row) + std::string((row + round) % 50, 'x');
                grid.setCell(column, row, text);
                texts[static_cast<std::size_t>(row * 3 + column)] = text;
            }
        }
        expectCells(grid, texts);
        if (round % 5 == 4) {
            // A few rows, or all but the first.
            const int first = round % 20 == 19 ? 1 : round % 40;
            const int last = round % 20 == 19 ? 39 : first + 9;
            // Discarded rows are emptied only when written again, in the
            // next round from the top.
            if (round % 10 == 9)
                grid.discardRows(first, last);
            else
                grid.clearRows(first, last);
            for (int row = first; row <= last && row < 40; ++row)
                for (int column = 0; column < 3; ++column)
                    texts[static_cast<std::size_t>(row * 3 + column)].clear();
        }
        expectCells(grid, texts);
    }
    // Shrinking and growing again leaves the new rows empty.
    grid.setRowCount(2);
    grid.setRowCount(4);
    EXPECT_EQ(grid.cell(1, 1), texts[4]);
    EXPECT_EQ(grid.cell(1, 3), "");
    // Outside the table nothing is stored and nothing is read.
    grid.setCell(3, 0, "outside");
    grid.setCell(0, 4, "outside");
    EXPECT_EQ(grid.cell(3, 0), "");
    EXPECT_EQ(grid.cell(-1, 0), "");
}

TEST(ResultGrid, DiscardedRowsReadEmptyUntilWrittenAgain)
{
    ResultGrid grid(3, 40);
    std::vector<std::string> texts(3 * 40);
    const auto fill = [&](int row, const std::string &tag) {
        for (int column = 0; column < 3; ++column) {
            const std::string text = tag + std::to_string(row) + "/" + std::to_string(column);
            grid.setCell(column, row, text);
            texts[static_cast<std::size_t>(row * 3 + column)] = text;
        }
        grid.setMark(1, row, MarkSlower);
    };
    for (int row = 0; row < 40; ++row)
        fill(row, "old");
    grid.setThousands(2, 39, 1234);
    texts[39 * 3 + 2] = FormatThousands(1234);
    expectCells(grid, texts); // the number is written out now

    grid.discardRows(1, 39);
    for (int row = 1; row < 40; ++row) {
        for (int column = 0; column < 3; ++column)
            texts[static_cast<std::size_t>(row * 3 + column)].clear();
    }
    expectCells(grid, texts);
    EXPECT_EQ(grid.mark(1, 0), MarkSlower);
    EXPECT_EQ(grid.mark(1, 5), MarkNone);

    // A copy holds no left-over cells either.
    const ResultGrid copy = grid;
    const std::vector<std::string> copied = texts;
    expectCells(copy, copied);

    // Rows written from the top, one cell of a row written alone: the rest
    // of that row is empty, not left over.
    for (int row = 1; row <= 10; ++row)
        fill(row, "new");
    grid.setCell(0, 11, "alone");
    texts[11 * 3] = "alone";
    // A row further down, out of turn.
    fill(30, "far");
    expectCells(grid, texts);
    EXPECT_EQ(grid.mark(1, 12), MarkNone);
    EXPECT_EQ(grid.mark(1, 30), MarkSlower);
    expectCells(copy, copied);

    // Discarded again, then cut short and grown: the grown rows are empty.
    grid.discardRows(5, 39);
    grid.setRowCount(8);
    grid.setRowCount(40);
    for (int row = 5; row < 40; ++row) {
        for (int column = 0; column < 3; ++column)
            texts[static_cast<std::size_t>(row * 3 + column)].clear();
    }
    expectCells(grid, texts);
    grid.clearRows(1, 2);
    for (int row = 1; row <= 2; ++row) {
        for (int column = 0; column < 3; ++column)
            texts[static_cast<std::size_t>(row * 3 + column)].clear();
    }
    fill(3, "last");
    expectCells(grid, texts);
}

TEST(ResultGrid, FewRowsDiscardedAroundRowsDiscardedBefore)
{
    // Rows discarded as most of a table hold left-over cells. When the table
    // has grown and a range that is only a small part of it is discarded
    // around them, those cells are not given up a second time: the number
    // written out in row 0 keeps its text.
    ResultGrid grid(2, 10);
    for (int row = 0; row < 10; ++row) {
        grid.setThousands(0, row, 1000.0 + row);
        grid.setThousands(1, row, 2000.0 + row);
    }
    for (int row = 0; row < 10; ++row)
        ASSERT_EQ(grid.cell(1, row), FormatThousands(2000.0 + row));
    grid.discardRows(1, 9);
    grid.setRowCount(40);
    grid.discardRows(1, 12);
    grid.setThousands(0, 20, 987654321);
    EXPECT_EQ(grid.cell(0, 20), FormatThousands(987654321));
    EXPECT_EQ(grid.cell(0, 0), FormatThousands(1000));
    EXPECT_EQ(grid.cell(1, 0), FormatThousands(2000));
    EXPECT_EQ(grid.cell(0, 5), "");
}

TEST(ResultGrid, CellCopiedFromTheSameGridAndCopiesOfTheGrid)
{
    ResultGrid grid(2, 2);
    grid.setCell(0, 0, std::string(300, 'a'));
    // Its own text as the source, while the storage has to grow for it.
    for (int i = 0; i < 20; ++i)
        grid.setCell(1, 1, grid.cell(0, 0));
    EXPECT_EQ(grid.cell(1, 1), std::string(300, 'a'));
    grid.setCell(0, 1, grid.cell(0, 0).substr(10, 5));
    EXPECT_EQ(grid.cell(0, 1), "aaaaa");

    ResultGrid copy = grid;
    grid.setCell(0, 0, "changed");
    EXPECT_EQ(copy.cell(0, 0), std::string(300, 'a'));
    copy = grid;
    EXPECT_EQ(copy.cell(0, 0), "changed");
    EXPECT_EQ(copy.cell(1, 1), std::string(300, 'a'));
}

TEST(ResultGrid, NumbersAreWrittenAsTheirFormatsSay)
{
    const std::string us = kMicroUnit;
    ResultGrid grid(3, 2);
    grid.setThousands(0, 0, 1234567);
    grid.setTime(1, 0, 2500, false, 1000);
    grid.setTime(2, 0, 2500, true, 1000);
    grid.setTime(0, 1, 2500, false, 2);
    grid.setTime(1, 1, 7, false, 0);
    // A text read first stays as it is while other cells are written out.
    const std::string_view first = grid.cell(1, 0);
    EXPECT_EQ(grid.cell(0, 0), "1,234,567");
    EXPECT_EQ(grid.cell(2, 0), "2,500");
    EXPECT_EQ(first, "2.500" + us);
    ResultGrid copy = grid;
    EXPECT_EQ(copy.cell(0, 1), "1.250 ms");
    EXPECT_EQ(copy.cell(1, 1), "7");
    EXPECT_EQ(copy.cell(1, 0), "2.500" + us);
    // A number replaced by a text, and a text by a number.
    grid.setCell(0, 0, "text");
    grid.setThousands(2, 1, -1000);
    EXPECT_EQ(grid.cell(0, 0), "text");
    EXPECT_EQ(grid.cell(2, 1), "-1,000");
    grid.clearRows(0, 1);
    EXPECT_EQ(grid.cell(1, 0), "");
    grid.setTime(1, 0, 1, false, 1);
    EXPECT_EQ(grid.cell(1, 0), "1.000" + us);
    EXPECT_EQ(copy.cell(0, 0), "1,234,567");

    // A written number in a row that stays while the rest is emptied keeps
    // its text as further numbers are written.
    ResultGrid table(1, 4);
    table.setThousands(0, 0, 1111);
    EXPECT_EQ(table.cell(0, 0), "1,111");
    for (int row = 1; row < 4; ++row)
        table.setThousands(0, row, 2222);
    EXPECT_EQ(table.cell(0, 1), "2,222");
    table.clearRows(1, 3);
    for (int row = 1; row < 4; ++row) {
        table.setThousands(0, row, 3333);
        EXPECT_EQ(table.cell(0, row), "3,333");
    }
    EXPECT_EQ(table.cell(0, 0), "1,111");
}

TEST(ResultGrid, RowWriterWritesWhatTheCellSettersWrite)
{
    // The same rows written cell by cell and through a row writer, over
    // cells holding texts, numbers and written-out numbers, with a clock
    // changing between rows, a text of the grid itself as the source, and
    // rows and columns outside the table.
    const std::string us = kMicroUnit;
    ResultGrid bySetters(4, 3), byWriter(4, 3);
    for (ResultGrid *grid : {&bySetters, &byWriter}) {
        grid->setCell(0, 0, std::string(100, 'o'));
        grid->setThousands(1, 1, 5);
        grid->setTime(2, 1, 9, false, 1);
        (void)grid->cell(2, 1);
    }
    struct Row
    {
        int row;
        double mhz;
    };
    for (const Row r : {Row{1, 1000}, Row{2, 2}, Row{0, 2}, Row{3, 1}, Row{-1, 1}}) {
        bySetters.setCell(0, r.row, bySetters.cell(0, 0).substr(0, 50));
        bySetters.setThousands(1, r.row, 1234567);
        bySetters.setTime(2, r.row, 2500, false, r.mhz);
        bySetters.setTime(3, r.row, 2500, true, r.mhz);
        bySetters.setCell(4, r.row, "outside");
        bySetters.setMark(1, r.row, MarkSlower);
        bySetters.setMark(4, r.row, MarkFaster);

        ResultGrid::RowWriter row = byWriter.rowWriter(r.row, false, r.mhz);
        row.text(0, byWriter.cell(0, 0).substr(0, 50));
        row.thousands(1, 1234567);
        row.time(2, 2500);
        row.text(4, "outside");
        row.text(-1, "outside");
        row.mark(1, MarkSlower);
        row.mark(4, MarkFaster);
        row.mark(-1, MarkFaster);
        byWriter.rowWriter(r.row, true, r.mhz).time(3, 2500);
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(byWriter.cell(column, row), bySetters.cell(column, row)) << column << row;
            EXPECT_EQ(byWriter.mark(column, row), bySetters.mark(column, row)) << column << row;
        }
    }
    EXPECT_EQ(byWriter.cell(2, 1), "2.500" + us);
    EXPECT_EQ(byWriter.cell(2, 2), "1.250 ms");
    EXPECT_EQ(byWriter.cell(0, 0), std::string(50, 'o'));
}

TEST(LoadRun, HiddenWindowGivesUpTheTextsUntilTheNextLoad)
{
    ResultSet files;
    files.writeLines("tx2", {"1;100;one"});
    files.writeLines("txt", {record(1, "Unit1", "TA", "Go", 2, 200, 400, 400, 800)});
    ResultViewer viewer;
    viewer.setResultFile(files.resultFile());
    viewer.ShowResults(false, 0, 0, 0, 0);
    const ViewerState &s = viewer.state();
    ASSERT_EQ(s.loadStatus, 0);
    const TMessDaten &r = s.slot(1);
    EXPECT_EQ(s.columnText(r, DetailsColumn::Calls), "2");
    EXPECT_EQ(s.columnText(r, DetailsColumn::RTSum), "4.000" + std::string(kMicroUnit));

    viewer.releaseTexts();
    // The Details table keeps what it shows; a refill from the records
    // shows what they still hold: nothing.
    EXPECT_EQ(s.grid(ViewTable::Details).cell(3, 1), "Go");
    for (int column = 1; column <= 10; ++column)
        EXPECT_EQ(s.columnText(r, static_cast<DetailsColumn>(column)), "") << column;

    viewer.LoadRun(1, false);
    EXPECT_EQ(s.columnText(r, DetailsColumn::Method), "Go");
    EXPECT_EQ(s.columnText(r, DetailsColumn::Calls), "2");
}

} // namespace
} // namespace tickmeter
