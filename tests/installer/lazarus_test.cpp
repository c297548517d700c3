// The Lazarus Tools-menu entry, the sealed installation log and its hash.
#include <gtest/gtest.h>

#include "installer/installlog.h"
#include "installer/lazarusconfig.h"
#include "installer/sha256.h"

using namespace tickmeter;

namespace {

// The entry every case registers; its four values appear, in this order, as Title, Filename,
// CmdLineParams and WorkingDirectory in toolXml.
const LazarusConfig::Tool kTool = {"Tickmeter", "/opt/k3/tickmeter/Profiler",
                                   "$SaveAll() $(TargetFile) /D2", "/opt/k3/tickmeter/"};

// Expected XML for that entry stored as Tool<n>. The default six-space indent matches the nesting
// inside ExternalTools, so toolXml(2) opens with six spaces and <Tool2>.
std::string toolXml(int n, const std::string &indent = "      ")
{
    const std::string i = std::to_string(n);
    return indent + "<Tool" + i + ">\n" + indent + "  <Title Value=\"Tickmeter\"/>\n" + indent +
           "  <Filename Value=\"/opt/k3/tickmeter/Profiler\"/>\n" + indent +
           "  <CmdLineParams Value=\"$SaveAll() $(TargetFile) /D2\"/>\n" + indent +
           "  <WorkingDirectory Value=\"/opt/k3/tickmeter/\"/>\n" + indent + "</Tool" + i + ">\n";
}

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n"
                          "  <EnvironmentOptions>\n    <Version Value=\"110\"/>\n";
const std::string kTail = "  </EnvironmentOptions>\n</CONFIG>\n";
// A foreign tool whose title holds an escaped ampersand; parsing turns "&amp;" into "&", as the
// renumbering test checks.
const std::string kGrep = "      <Tool1>\n        <Title Value=\"Grep &amp; find\"/>\n"
                          "        <Filename Value=\"/bin/grep\"/>\n      </Tool1>\n";

} // namespace

TEST(LazarusConfig, RegisterAndUnregister)
{
    struct Case
    {
        const char *name;
        std::string before;
        std::string registered;
        bool unregisterRestores; // unregistering gives `before` back byte for byte
    };
    // Only the second case already has a populated tool list. The others need a new ExternalTools
    // element, an opened self-closing one with Count added after Version, or a whole new
    // EnvironmentOptions. For those, the test asks only that no Tickmeter tool remains after
    // removal.
    const Case cases[] = {
        {"no external tools yet", kHead + kTail,
         kHead + "    <ExternalTools Count=\"1\" Version=\"3\">\n" + toolXml(1) +
             "    </ExternalTools>\n" + kTail,
         false},
        {"one other tool", kHead + "    <ExternalTools Count=\"1\" Version=\"3\">\n" + kGrep +
                               "    </ExternalTools>\n" + kTail,
         kHead + "    <ExternalTools Count=\"2\" Version=\"3\">\n" + kGrep + toolXml(2) +
             "    </ExternalTools>\n" + kTail,
         true},
        {"an empty tool list", kHead + "    <ExternalTools Version=\"3\"/>\n" + kTail,
         kHead + "    <ExternalTools Version=\"3\" Count=\"1\">\n" + toolXml(1) +
             "    </ExternalTools>\n" + kTail,
         false},
        {"no environment options", "<?xml version=\"1.0\"?>\n<CONFIG>\n</CONFIG>\n",
         "<?xml version=\"1.0\"?>\n<CONFIG>\n  <EnvironmentOptions>\n    <ExternalTools "
         "Count=\"1\" Version=\"3\">\n" +
             toolXml(1) + "    </ExternalTools>\n  </EnvironmentOptions>\n</CONFIG>\n",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LazarusConfig config;
        std::string error;
        ASSERT_EQ(config.parse(c.before, error), 0) << error;
        const std::string registered = config.registerTool(kTool);
        EXPECT_EQ(registered, c.registered);
        // Installing again refreshes the entry in place.
        LazarusConfig again;
        ASSERT_EQ(again.parse(registered, error), 0) << error;
        EXPECT_EQ(again.registerTool(kTool), registered);
        const std::string removed = again.unregisterTool();
        if (c.unregisterRestores) {
            EXPECT_EQ(removed, c.before);
        }
        LazarusConfig after;
        ASSERT_EQ(after.parse(removed, error), 0) << error;
        for (const auto &tool : after.tools())
            EXPECT_NE(tool.title, "Tickmeter");
    }
}

// Removing Tool2 of three renames Tool3 to Tool2 and lowers Count from 3 to 2. The Make entry has
// only a title, so incomplete entries are kept as they are.
TEST(LazarusConfig, UnregisterRenumbersLaterEntries)
{
    const std::string before = kHead + "    <ExternalTools Count=\"3\" Version=\"3\">\n" + kGrep +
                               toolXml(2) +
                               "      <Tool3>\n        <Title Value=\"Make\"/>\n      </Tool3>\n"
                               "    </ExternalTools>\n" + kTail;
    LazarusConfig config;
    std::string error;
    ASSERT_EQ(config.parse(before, error), 0) << error;
    ASSERT_EQ(config.tools().size(), 3u);
    EXPECT_EQ(config.tools()[0].title, "Grep & find");
    EXPECT_EQ(config.unregisterTool(),
              kHead + "    <ExternalTools Count=\"2\" Version=\"3\">\n" + kGrep +
                  "      <Tool2>\n        <Title Value=\"Make\"/>\n      </Tool2>\n"
                  "    </ExternalTools>\n" + kTail);
}

// Each input must make parse return a negative value and put the given fragment in the error. The
// inputs are: no CONFIG element, a mis-nested element, an unquoted attribute, a DOCTYPE declaring
// an entity, a Count above 1000 or below 0, and text cut off inside a tag.
TEST(LazarusConfig, RefusesWhatItCannotEditSafely)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "no single CONFIG"},
        {"<CONFIG><EnvironmentOptions></CONFIG>", "out of place"},
        {"<CONFIG a=b/>", "unquoted attribute"},
        {"<!DOCTYPE x [<!ENTITY e \"x\">]><CONFIG/>", "document type"},
        {"<CONFIG><EnvironmentOptions><ExternalTools Count=\"999999999\"/>"
         "</EnvironmentOptions></CONFIG>",
         "\"999999999\" is not a number from 0 to 1000"},
        {"<CONFIG><EnvironmentOptions><ExternalTools Count=\"-1\"/></EnvironmentOptions></CONFIG>",
         "not a number"},
        {"<CONFIG><EnvironmentOptions", "not closed"},
    };
    for (const auto &[text, reason] : cases) {
        LazarusConfig config;
        std::string error;
        EXPECT_LT(config.parse(text, error), 0) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
    }
}

// Well-known SHA-256 digests. The 56-byte message needs a second block, because 56 bytes plus one
// padding byte plus the 8-byte length exceed 64. The million bytes span many blocks.
TEST(Sha256, KnownDigests)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &[data, digest] : cases)
        EXPECT_EQ(Sha256Hex(data), digest) << data.size();
}

TEST(InstallLog, RoundTripAndRefusals)
{
    // A log with one entry of each kind: a directory, a file with its content, a Kylix and a
    // Lazarus configuration, and the Kylix tools.
    InstallLog log;
    log.addDirectory("/opt/k3/tickmeter");
    log.addFile("/opt/k3/tickmeter/news.txt", "news\n");
    log.addConfig(InstallLog::Entry::KylixConfig, "/home/a/.borland/delphi65rc");
    log.addConfig(InstallLog::Entry::LazarusConfig, "/home/a/.lazarus/environmentoptions.xml");
    log.addKylixTools("2");
    const std::string text = log.text();
    InstallLog read;
    std::string error;
    ASSERT_EQ(read.parse(text, error), 0) << error;
    ASSERT_EQ(read.entries().size(), 5u);
    // Entry 1 is the file: its size is the 5 bytes of "news" plus a newline, and its hash is taken
    // over that same content.
    EXPECT_EQ(read.entries()[1].file.size, 5);
    EXPECT_EQ(read.entries()[1].file.sha256, Sha256Hex("news\n"));
    EXPECT_EQ(read.text(), text);

    // A body sealed anew passes the seal; its lines are checked one by one.
    auto sealed = [](const std::string &body) {
        // Appends a "#", a tab, the hash of everything before it and a newline, so these bodies
        // pass the seal and fail only on their lines.
        return body + "#\t" + Sha256Hex(body) + "\n";
    };
    const std::string hash = Sha256Hex("x");
    // The first three cases break the seal by emptying the log, dropping its last newline or
    // keeping only 40 bytes; the fourth keeps the old seal line under a changed body, so the hash
    // no longer matches. The sealed cases fail on the line given, counted from 1: a relative path,
    // sizes that overflow, are too large or are negative, a malformed hash, and malformed lines
    // starting with a minus.
    const std::pair<std::string, std::string> cases[] = {
        {"", "cut short or emptied"},
        {text.substr(0, text.size() - 1), "cut short or emptied"},
        {text.substr(0, 40), "cut short or emptied"},
        {"/opt/k3/tickmeter/news.txt\t5\t" + hash + "\n" + text.substr(text.rfind("#\t")),
         "changed after installation"},
        {sealed("relative/path\t1\t" + hash + "\n"), "line 1"},
        {sealed("/a\t99999999999999999999\t" + hash + "\n"), "line 1"},
        {sealed("/a\t2000000000000\t" + hash + "\n"), "line 1"},
        {sealed("/a\t-1\t" + hash + "\n"), "line 1"},
        {sealed("/a\t1\tABC\n"), "line 1"},
        {sealed("/a/\n/b\n"), "line 2"},
        {sealed("-3\n"), "line 1"},
        {sealed("-kylix\trelative\n"), "line 1"},
        {std::string(InstallLog::kMaxBytes + 1, '\n'), "longer than"},
    };
    // Reuses read, which still holds the five parsed entries; each bad text must be refused all
    // the same.
    for (const auto &[bad, reason] : cases) {
        EXPECT_LT(read.parse(bad, error), 0) << bad.substr(0, 80);
        EXPECT_NE(error.find(reason), std::string::npos) << bad.substr(0, 80) << ": " << error;
    }
}
