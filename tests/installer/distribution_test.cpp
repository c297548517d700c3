// The distribution layout produced by the build matches what the installer
// copies: lay one out from a small source tree and install from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "installer/installer.h"
#include "installer/shellquote.h"
#include "installtree.h"

using namespace tickmeter;
using namespace tickmeter::testing;

TEST(Distribution, LayoutInstallsCompletely)
{
    // Each test builds its own InstallTree; its root, homes, rootHome, kylix and dist paths are
    // used below.
    InstallTree tree;
    const std::string src = tree.root + "/src/";
    // A minimal source tree that holds only the files the distribution script gathers, each with
    // text that later reads can identify.
    for (const char *unit : {"meascalib", "measaux", "meascore", "measinit", "measlive"})
        writeFile(src + "runtime/" + unit + ".pas", std::string("unit ") + unit + ";\n");
    writeFile(src + "runtime/measlive.xfm", "object OnlineForm\n");
    for (const char *example : {"DONT-PROFILE", "PROFILE-ME"}) {
        writeFile(src + "examples/" + example + "/demo.dpr", "program demo;\n");
        writeFile(src + "examples/" + example + "/demomain.pas", "unit demomain;\n");
        writeFile(src + "examples/" + example + "/demo.kof", "[Directories]\n");
    }
    for (const char *doc : {"news.txt", "install.txt", "license.txt", "order.txt"})
        writeFile(src + "installer/dist/" + doc, doc);
    writeFile(tree.root + "/bin/profiler", "profiler program\n");
    writeFile(tree.root + "/bin/installer", "installer program\n");

    const std::string out = tree.root + "/distribution";
    // Runs cmake in script mode (-P) with the command and script paths fixed at build time. Every
    // argument is shell-quoted because the temporary root may hold spaces or shell metacharacters.
    // Output and errors both go to out.txt so that a failure can print them.
    const std::string command = QuoteForShell(TICKMETER_CMAKE_COMMAND) +
                                " -DSOURCE_DIR=" + QuoteForShell(src) +
                                " -DDEST=" + QuoteForShell(out) +
                                " -DPROFILER=" + QuoteForShell(tree.root + "/bin/profiler") +
                                " -DINSTALLER=" + QuoteForShell(tree.root + "/bin/installer") +
                                " -P " + QuoteForShell(TICKMETER_DIST_SCRIPT) + " > " +
                                QuoteForShell(tree.root + "/out.txt") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(tree.root + "/out.txt");
    // The script reports absent inputs with the word "missing"; a complete source tree must
    // produce none.
    EXPECT_EQ(readFile(tree.root + "/out.txt").find("missing"), std::string::npos)
        << readFile(tree.root + "/out.txt");
    // Masking with 0111 checks execute permission for owner, group and others at once.
    EXPECT_EQ(fileMode(out + "/installer2") & 0111, 0111u);

    RecordingObserver obs;
    Installer inst(obs, tree.homes, tree.rootHome);
    // The program path "installer1" inside the laid-out directory is what the installer resolves
    // its source from. Version "1" picks the files for that generation.
    ASSERT_EQ(inst.ReadArguments({tree.kylix, "1"}, out + "/installer1"), InstallOk);
    ASSERT_EQ(inst.StartInstall(true), InstallOk) << (obs.errors.empty() ? "" : obs.errors[0]);
    EXPECT_EQ(readFile(tree.kylix + "/lib/meascore.pas"), "unit meascore;\n");
    // The source held measlive.xfm; the installed runtime file carries a capital M.
    EXPECT_EQ(readFile(tree.kylix + "/lib/Measlive.xfm"), "object OnlineForm\n");
    EXPECT_EQ(readFile(tree.installDir() + "/PROFILE-ME/demo.kof"), "[Directories]\n");
    // The profiler binary handed to the script arrives in the install directory as "Profiler".
    EXPECT_EQ(readFile(tree.installDir() + "/Profiler"), "profiler program\n");
    EXPECT_EQ(readFile(tree.installDir() + "/install.txt"), "install.txt");
}

// Only meascore.pas and the installer exist, and PROFILER is passed empty. The script must still
// exit with 0 while naming every absent part.
TEST(Distribution, MissingPartsAreNamed)
{
    InstallTree tree;
    const std::string src = tree.root + "/src/";
    writeFile(src + "runtime/meascore.pas", "unit meascore;\n");
    writeFile(tree.root + "/bin/installer", "installer program\n");
    const std::string out = tree.root + "/distribution";
    const std::string command =
        QuoteForShell(TICKMETER_CMAKE_COMMAND) + " -DSOURCE_DIR=" + QuoteForShell(src) +
        " -DDEST=" + QuoteForShell(out) +
        " -DPROFILER= -DINSTALLER=" + QuoteForShell(tree.root + "/bin/installer") + " -P " +
        QuoteForShell(TICKMETER_DIST_SCRIPT) + " > " + QuoteForShell(tree.root + "/out.txt") +
        " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string said = readFile(tree.root + "/out.txt");
    // Newlines are removed so each name is searched in one continuous text, however the output is
    // broken into lines.
    said.erase(std::remove(said.begin(), said.end(), '\n'), said.end());
    for (const char *name :
         {"Profiler1", "Profiler2", "PROFILE-ME/", "measaux.pas", "Measlive.xfm", "news.txt"})
        EXPECT_NE(said.find(name), std::string::npos) << name;
    // meascore.pas was supplied, so it must not be reported, and it must still be copied into the
    // layout.
    EXPECT_EQ(said.find("meascore.pas"), std::string::npos);
    EXPECT_TRUE(exists(out + "/meascore.pas"));
}
