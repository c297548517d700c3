// Include files decide the conditional state of the file that includes them:
// their {$DEFINE}s and {$UNDEF}s hold behind the include directive, found the
// way the compiler finds the file; a missing one is reported by name.

#include "instrument/includes.h"
#include "instrument/instrumenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tickmeter;
namespace fs = std::filesystem;

namespace {

class Log : public EngineObserver
{
public:
    void logLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

class Includes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("tickmeter-includes-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "src");
        fs::create_directories(m_dir / "inc");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void write(const fs::path &path, const std::string &text)
    {
        std::ofstream(m_dir / path, std::ios::binary) << text;
    }

    std::string instrument(const std::string &source, RunMode mode = RunMode::Profile)
    {
        InstrumentRequest request;
        request.mode = mode;
        request.kind = FileKind::Unit;
        request.unitName = "U";
        request.options.statements = StatementStyle::Portable;
        request.definedSymbols = "FPC UNIX LINUX";
        request.sourceDir = (m_dir / "src").string();
        request.includeDirs = {(m_dir / "inc").string()};
        InstrumentRunState state;
        StringListSink sink;
        MethodListWriter list(&sink);
        StringChannels channels(source);
        EXPECT_EQ(InstrumentSource(channels, request, state, list, &m_log), 0);
        m_list = sink.text();
        return channels.result();
    }

    fs::path m_dir;
    Log m_log;
    std::string m_list;
};

const std::string Unit = "unit U;\n"
                         "interface\n"
                         "implementation\n"
                         "uses SysUtils;\n"
                         "{$I cfg.inc}\n"
                         "{$IFDEF FAST}\n"
                         "procedure Quick;\nbegin\nend;\n"
                         "{$ELSE}\n"
                         "procedure Slow;\nbegin\nend;\n"
                         "{$ENDIF}\n"
                         "end.\n";

} // namespace

TEST_F(Includes, DefinesOfAnIncludeFileHoldBehindIt)
{
    // Beside the file, in the search path, nested, without its extension, and
    // an undefine in a later include.
    struct Case
    {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files;
        bool fast;
    };
    const Case cases[] = {
        {"beside the unit", {{"src/cfg.inc", "{$DEFINE FAST}\n"}}, true},
        {"in the search path", {{"inc/cfg.inc", "{ settings }\n{$define fast}\n"}}, true},
        {"nested, by name without extension",
         {{"src/cfg.inc", "{$I more}\n"}, {"inc/more.inc", "{$DEFINE FAST}\r\n"}}, true},
        {"defined in an inactive branch",
         {{"src/cfg.inc", "{$IFDEF NEVER}\n{$DEFINE FAST}\n{$ENDIF}\n"}}, false},
        {"including itself", {{"src/cfg.inc", "{$DEFINE FAST}\n{$I cfg.inc}\n"}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir / "src");
        fs::remove_all(m_dir / "inc");
        fs::create_directories(m_dir / "src");
        fs::create_directories(m_dir / "inc");
        for (const auto &[path, text] : c.files)
            write(path, text);
        m_log.lines.clear();
        const std::string out = instrument(Unit);
        EXPECT_NE(m_list.find(c.fast ? "U-Quick" : "U-Slow"), std::string::npos) << m_list;
        EXPECT_EQ(m_list.find(c.fast ? "U-Slow" : "U-Quick"), std::string::npos) << m_list;
        EXPECT_TRUE(m_log.lines.empty());
    }
}

TEST_F(Includes, AMissingIncludeFileIsReportedByName)
{
    const std::string out = instrument(Unit);
    ASSERT_EQ(m_log.lines.size(), 1u);
    EXPECT_EQ(m_log.lines[0], IncludeFollower::MissingWarning("cfg.inc"));
    EXPECT_NE(m_list.find("U-Slow"), std::string::npos);
}

// An implementation section that begins with an include file holding its own
// uses clause: the unit gets the runtime's uses clause in its interface, as a
// second one behind "implementation" would not compile.
TEST_F(Includes, UsesClauseInAnIncludeFileAfterImplementation)
{
    write("src/impl.inc", "{ the units }\nuses\n  SysUtils;\n");
    const std::string direct = "unit U;\ninterface\nprocedure P;\nimplementation\n"
                               "{$I impl.inc}\nprocedure P;\nbegin\nend;\nend.\n";
    // One include per platform, the section's first code behind directives.
    const std::string conditional = "unit U;\r\ninterface\r\nprocedure P;\r\nimplementation\r\n"
                                    "\r\n{$ifdef windows}\r\n{$i none.inc}\r\n{$endif}\r\n"
                                    "{$ifdef unix}\r\n{$i impl.inc}\r\n{$endif unix}\r\n"
                                    "procedure P;\r\nbegin\r\nend;\r\nend.\r\n";
    for (const std::string &source : {direct, conditional}) {
        const std::string out = instrument(source);
        EXPECT_EQ(out.rfind("{$IFDEF PROFILE}USES Meascore;{$ENDIF}"),
                  out.find("{$IFDEF PROFILE}USES Meascore;{$ENDIF}"));
        EXPECT_LT(out.find("USES Meascore"), out.find("implementation")) << out;
        EXPECT_EQ(instrument(out, RunMode::Clean), source);
    }
    // The interface has a clause of its own: the runtime's unit joins it.
    const std::string withInterfaceUses = "unit U;\ninterface\nuses Types;\nprocedure P;\n"
                                          "implementation\n{$I impl.inc}\nprocedure P;\nbegin\n"
                                          "end;\nend.\n";
    const std::string joined = instrument(withInterfaceUses);
    EXPECT_NE(joined.find("{$IFDEF PROFILE}uses Types ,Meascore;{$ENDIF}"), std::string::npos)
        << joined;
    EXPECT_EQ(joined.find("USES Meascore"), std::string::npos) << joined;
    EXPECT_EQ(instrument(joined, RunMode::Clean), withInterfaceUses);

    const std::string source = direct;

    // Without such an include the uses clause goes behind "implementation".
    write("src/impl.inc", "const X = 1;\n");
    const std::string plain = instrument(source);
    EXPECT_GT(plain.find("USES Meascore"), plain.find("implementation")) << plain;
}
