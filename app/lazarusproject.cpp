/*
 * Reads a Lazarus project (.lpi) and, recursively, the packages it requires into a LazarusProject.
 * That result holds the chosen build mode, target, syntax and check flags, defines, source and
 * include directories, main source, target file and warnings. The public functions wrap a Reader
 * whose readProject drives the steps in a fixed order: parse the XML, choose the build mode,
 * locate Lazarus and its package links, then read the target and build matrix. After that it
 * builds the macros, reads the compiler options and units, derives the target file and
 * directories, reads the packages and merges what they contribute. Reader keeps shared state that
 * later steps depend on: the widget set and the project fields that feed baseMacros, the package
 * link tables, and the set of package names already seen.
 */
#include "app/lazarusproject.h"

#include "app/project.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

namespace tickmeter {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool sameName(const std::string &a, const std::string &b)
{
    // Lazarus names and values such as "True" are compared without case everywhere in this file
    // through this helper.
    return upper(a) == upper(b);
}

std::string ss(const QString &text)
{
    return text.toStdString();
}

bool endsWithNoCase(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           sameName(text.substr(text.size() - tail.size()), tail);
}

bool isFile(const std::string &path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool isDirectory(const std::string &path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

void addOnce(std::vector<std::string> &list, const std::string &item)
{
    // Keeps first-seen order and drops empty items, so a path that failed to resolve (an empty
    // string from onePath) never enters a list.
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// The non-empty items of `text` separated by `separator`, without the blanks
// and tabs around them.
std::vector<std::string> splitList(const std::string &text, char separator)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    // The <= lets the empty item after a trailing separator be looked at too. For "a;;b;" the
    // items are "a", "", "b" and "", and only "a" and "b" are kept.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        item.erase(0, item.find_first_not_of(" \t"));
        // For an all-blank item find_last_not_of gives npos, and npos + 1 wraps to 0, which clears
        // the item.
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty())
            items.push_back(item);
        start = end + 1;
    }
    return items;
}

// The element below `from` along the "/"-separated element names of `path`,
// or a null element.
QDomElement element(const QDomElement &from, const char *path)
{
    QDomElement e = from;
    const QString text = QString::fromLatin1(path);
    for (const QString &name : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Once a step is missing the result stays null. Lookups on a null QDomElement give null or
        // empty values, so callers can chain lookups without checking each one.
        if (e.isNull())
            break;
        e = e.firstChildElement(name);
    }
    return e;
}

// The Value attribute of the element at `path`, or `fallback`.
std::string value(const QDomElement &from, const char *path, const std::string &fallback = {})
{
    const QDomElement e = element(from, path);
    // A present but empty Value attribute is returned as empty text, not as the fallback.
    if (e.isNull() || !e.hasAttribute(QStringLiteral("Value")))
        return fallback;
    return ss(e.attribute(QStringLiteral("Value")));
}

bool flag(const QDomElement &from, const char *path, bool fallback)
{
    const std::string text = value(from, path);
    // A missing or empty value keeps the fallback; any other text except "True", in any case,
    // counts as false.
    if (text.empty())
        return fallback;
    return sameName(text, "True");
}

// The items of a list as Lazarus writes them: <Item1>, <Item2>... (or
// <Unit0>, <Unit1>... ) under a Count attribute, or repeated <Item> elements.
std::vector<QDomElement> listItems(const QDomElement &list, const QString &itemName)
{
    std::vector<std::pair<int, QDomElement>> numbered;
    std::vector<QDomElement> items;
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        // Exact tag matches keep document order and come before all numbered ones.
        if (tag == itemName) {
            items.push_back(e);
        } else if (tag.startsWith(itemName)) {
            bool ok = false;
            // The number after the prefix sets the order, so <Item10> comes after <Item2>. A tag
            // such as <ItemFoo>, whose tail is not a number, is skipped.
            const int index = tag.mid(itemName.size()).toInt(&ok);
            if (ok)
                numbered.emplace_back(index, e);
        }
    }
    // stable_sort keeps two tags with the same index in document order.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : numbered)
        items.push_back(entry.second);
    return items;
}

// A parsed XML file; `error` names the file and the reason when it fails.
bool loadXml(const std::string &path, QDomDocument &doc, std::string &error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + ": cannot be read: " + ss(file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open is reported the same way as a failed open.
    if (file.error() != QFileDevice::NoError) {
        error = path + ": cannot be read: " + ss(file.errorString());
        return false;
    }
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, &message, &line, &column)) {
        error = path + ": not well-formed XML at line " + std::to_string(line) + ", column " +
                std::to_string(column) + ": " + ss(message);
        return false;
    }
    // The .lpi, .lpk, .lps, environment and package link files read here all go through this root
    // check.
    if (doc.documentElement().tagName() != QStringLiteral("CONFIG")) {
        error = path + ": not a Lazarus file: its root element is <" +
                ss(doc.documentElement().tagName()) + ">, not <CONFIG>";
        return false;
    }
    return true;
}

std::string directoryOf(const std::string &file)
{
    return fs::path(file).parent_path().string();
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Macros of one file's paths: names compared without case. Anything not in
// the table is left in the text and reported.
class Macros
{
public:
    // Names are stored upper-cased, so set("PkgDir") and a reference to $(pkgdir) find the same
    // entry; setting a name again replaces its text.
    void set(const std::string &name, const std::string &text) { m_values[upper(name)] = text; }
    bool has(const std::string &name) const { return m_values.count(upper(name)) != 0; }

    // `text` with every known $(Name) replaced; the unknown names go to `unknown`.
    std::string expand(const std::string &text, std::vector<std::string> &unknown) const
    {
        std::string out;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t dollar = text.find('$', pos);
            if (dollar == std::string::npos) {
                out += text.substr(pos);
                break;
            }
            out += text.substr(pos, dollar - pos);
            const std::size_t open = dollar + 1;
            const std::size_t close = text.find(')', open);
            // Only "$(" with a ")" somewhere after it is a macro reference, and the name runs up
            // to the first ")" found.
            if (open < text.size() && text[open] == '(' && close != std::string::npos) {
                const std::string name = text.substr(open + 1, close - open - 1);
                const auto it = m_values.find(upper(name));
                if (it != m_values.end()) {
                    out += it->second;
                } else {
                    addOnce(unknown, "$(" + name + ")");
                    // An unknown reference is copied unchanged, so the expanded text still shows
                    // it.
                    out += text.substr(dollar, close + 1 - dollar);
                }
                pos = close + 1;
            } else {
                // "$Env(HOME)" and the other macro functions are not evaluated.
                std::size_t end = open;
                while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
                    ++end;
                // A "$" that is not followed by letters or digits, such as a lone "$" or a "$("
                // with no ")", is copied by itself and scanning resumes after it. For
                // "$Env(HOME)", "$Env" is reported and "(HOME)" is copied as plain text.
                if (end > open) {
                    addOnce(unknown, text.substr(dollar, end - dollar));
                }
                out += text.substr(dollar, end - dollar);
                pos = end;
            }
        }
        return out;
    }

private:
    std::map<std::string, std::string> m_values;
};

// A path as a Lazarus file writes it ("\" or "/", relative to `baseDir`),
// absolute and without "." and ".." parts.
std::string absolutePath(std::string path, const std::string &baseDir)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    // Only a leading "~/" is replaced, using UserHomeDirectory; a path such as "~user/x" stays as
    // written.
    if (path.size() >= 2 && path[0] == '~' && path[1] == '/')
        path = UserHomeDirectory() + path.substr(1);
    fs::path p(path);
    if (p.is_relative())
        p = fs::path(baseDir) / p;
    // lexically_normal removes "." and ".." without looking at the disk, so symbolic links are not
    // resolved. For "src/../lib/" under "/p" the result is "/p/lib".
    return withoutTrailingSlash(p.lexically_normal().string());
}

// The words of a custom options text, split at blanks and line ends; a
// double-quoted part keeps its blanks.
std::vector<std::string> optionWords(const std::string &text)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool any = false;
    for (char c : text) {
        // Quotes switch quoting on and off and are dropped; setting `any` makes "" count as one
        // empty word.
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.push_back(word);
    return words;
}

// What a compiler options block adds to a build.
struct CompilerOptions
{
    std::vector<std::string> unitDirs, includeDirs, srcDirs;
    std::string unitOutputDir;
    std::string targetFile;
    std::vector<std::string> defines;
    std::string targetCPU, targetOS, syntaxMode;
    bool ioChecks = false, rangeChecks = false, overflowChecks = false, stackChecks = false;
    bool assertions = false, ansiStrings = true;
    // Level 1 is assumed when the file names no optimization level.
    int optimizationLevel = 1;
};

class Reader
{
public:
    // Reads only `options` and fills `project` in place, so both must outlive the reader.
    Reader(const LazarusOptions &options, LazarusProject &project)
        : m_options(options), m_project(project)
    {
    }

    int readProject(const std::string &lpiPath, std::string &error);

private:
    // The steps of readProject, in the order it takes them.
    std::string activeModeName(const std::string &lpiPath, const QDomElement &modes) const;
    int chooseBuildMode(const std::string &lpiPath, const QDomElement &modes,
                        const std::vector<QDomElement> &modeItems, std::size_t &modeIndex,
                        std::string &error);
    void readTarget(const QDomElement &compilerOptions, const QDomElement &macroValues);
    std::string readBuildMatrix(const QDomElement &modes);
    Macros projectMacros(const QDomElement &compilerOptions);
    void takeChecks(const CompilerOptions &options);
    int readUnits(const QDomElement &projectOptions, const std::string &lpiPath,
                  std::vector<std::string> &unitDirs, std::string &error);
    void findTargetFile(const std::string &targetFile, const Macros &macros,
                        const std::string &lpiPath);
    void addProjectDirectories(const CompilerOptions &options,
                               const std::vector<std::string> &unitDirs);
    void addPackageContributions();
    // A ";"-separated path list of `file` (whose directory is `baseDir`),
    // expanded and made absolute; entries with unknown macros are left out
    // and reported.
    std::vector<std::string> pathList(const std::string &text, const Macros &macros,
                                      const std::string &baseDir, const std::string &file);
    std::string onePath(const std::string &text, const Macros &macros, const std::string &baseDir,
                        const std::string &file);
    void readCompilerOptions(const QDomElement &options, const Macros &macros,
                             const std::string &baseDir, const std::string &file,
                             CompilerOptions &out);
    std::vector<std::string> definesOf(const std::string &customOptions, const Macros &macros,
                                       const std::string &file);
    void reportUnknown(const std::vector<std::string> &unknown, const std::string &text,
                       const std::string &file);
    void findLazarusDir();
    void loadPackageLinks();
    std::string findPackage(const std::string &name, const QDomElement &dependency,
                            const std::string &ownerDir);
    int requirePackages(const QDomElement &list, const std::string &ownerDir,
                        std::string &error);
    int readPackage(const std::string &name, const std::string &lpkFile, std::string &error);
    bool instrumented(const std::string &name) const;
    Macros baseMacros() const;

    const LazarusOptions &m_options;
    LazarusProject &m_project;
    // Defaults for $(LCLWidgetType) and $(FPCVer). The project's macro values or its build matrix
    // may change the widget set, and both run before any macros are built.
    std::string m_widgetType = "gtk2";
    std::string m_fpcVersion = "3.2.2";
    // Filled by loadPackageLinks: upper-cased package name mapped to a package file path as
    // written there, which may still contain macros.
    std::map<std::string, std::string> m_userLinks; // upper-cased name -> .lpk
    std::map<std::string, std::string> m_globalLinks;
    // Guards against reading a package twice and against cycles in package requirements.
    std::set<std::string> m_seen; // upper-cased names of required packages
};

Macros Reader::baseMacros() const
{
    // Built anew on each call from the project's current fields, so the macros see the target,
    // build mode, Lazarus directory and widget set as they are at that moment.
    Macros macros;
    macros.set("TargetCPU", m_project.targetCPU);
    macros.set("TargetOS", m_project.targetOS);
    macros.set("SrcOS", "unix");
    macros.set("SrcOS2", "unix");
    macros.set("FPCVer", m_fpcVersion);
    macros.set("LCLWidgetType", m_widgetType);
    macros.set("BuildMode", m_project.buildMode);
    // Without a known Lazarus directory, $(LazarusDir) stays unknown, so paths that use it are
    // dropped and reported.
    if (!m_project.lazarusDir.empty())
        macros.set("LazarusDir", m_project.lazarusDir);
    macros.set("ProjPath", m_project.projectDir);
    // The options the IDE adds when it builds itself: none for a project.
    macros.set("IDEBuildOptions", "");
    return macros;
}

void Reader::reportUnknown(const std::vector<std::string> &unknown, const std::string &text,
                           const std::string &file)
{
    for (const std::string &name : unknown)
        addOnce(m_project.warnings,
                "Unresolved macro " + name + " in \"" + text + "\" (" + file + ")");
}

std::string Reader::onePath(const std::string &text, const Macros &macros,
                            const std::string &baseDir, const std::string &file)
{
    std::vector<std::string> unknown;
    const std::string expanded = macros.expand(text, unknown);
    // A path with any unknown macro gives an empty string, which pathList's addOnce then drops.
    if (!unknown.empty()) {
        reportUnknown(unknown, text, file);
        return {};
    }
    return absolutePath(expanded, baseDir);
}

std::vector<std::string> Reader::pathList(const std::string &text, const Macros &macros,
                                          const std::string &baseDir, const std::string &file)
{
    std::vector<std::string> dirs;
    for (const std::string &entry : splitList(text, ';'))
        addOnce(dirs, onePath(entry, macros, baseDir, file));
    return dirs;
}

std::vector<std::string> Reader::definesOf(const std::string &customOptions, const Macros &macros,
                                           const std::string &file)
{
    std::vector<std::string> unknown;
    const std::string expanded = macros.expand(customOptions, unknown);
    reportUnknown(unknown, customOptions, file);
    std::vector<std::string> defines;
    for (const std::string &word : optionWords(expanded)) {
        // Only "-d" words with at least one character after them count; a bare "-d" is skipped.
        if (word.size() > 2 && word[0] == '-' && word[1] == 'd') {
            // "-dNAME:=VALUE" defines NAME as a macro; the name is what counts.
            std::string name = word.substr(2);
            // For "-dDEBUG:=1" the define is "DEBUG".
            const std::size_t assign = name.find(":=");
            if (assign != std::string::npos)
                name.erase(assign);
            addOnce(defines, name);
        }
    }
    return defines;
}

void Reader::readCompilerOptions(const QDomElement &options, const Macros &macros,
                                 const std::string &baseDir, const std::string &file,
                                 CompilerOptions &out)
{
    const QDomElement paths = element(options, "SearchPaths");
    out.unitDirs = pathList(value(paths, "OtherUnitFiles"), macros, baseDir, file);
    out.includeDirs = pathList(value(paths, "IncludeFiles"), macros, baseDir, file);
    out.srcDirs = pathList(value(paths, "SrcPath"), macros, baseDir, file);
    const std::string outDir = value(paths, "UnitOutputDirectory");
    if (!outDir.empty())
        out.unitOutputDir = onePath(outDir, macros, baseDir, file);
    out.targetFile = value(options, "Target/Filename");
    out.targetCPU = value(options, "CodeGeneration/TargetCPU");
    out.targetOS = value(options, "CodeGeneration/TargetOS");
    // ObjFPC is the syntax mode when the file names none.
    out.syntaxMode = value(options, "Parsing/SyntaxOptions/SyntaxMode", "ObjFPC");
    out.assertions = flag(options, "Parsing/SyntaxOptions/IncludeAssertionCode", false);
    out.ansiStrings = flag(options, "Parsing/SyntaxOptions/UseAnsiStrings", true);
    out.ioChecks = flag(options, "CodeGeneration/Checks/IOChecks", false);
    out.rangeChecks = flag(options, "CodeGeneration/Checks/RangeChecks", false);
    out.overflowChecks = flag(options, "CodeGeneration/Checks/OverflowChecks", false);
    out.stackChecks = flag(options, "CodeGeneration/Checks/StackChecks", false);
    const std::string level = value(options, "CodeGeneration/Optimizations/OptimizationLevel");
    // atoi gives 0 for a text that is not a number.
    out.optimizationLevel = level.empty() ? 1 : std::atoi(level.c_str());
    out.defines = definesOf(value(options, "Other/CustomOptions"), macros, file);
    // "-Fu" and "-Fi" in the custom options reach the compiler as well.
    std::vector<std::string> unknown;
    // The custom options are expanded a second time here. definesOf has already reported their
    // unknown macros, so this list is not used.
    for (const std::string &word :
         optionWords(macros.expand(value(options, "Other/CustomOptions"), unknown))) {
        // For "-Fu../lib" the directory is made absolute against baseDir and joins the unit
        // directories. "-Fi" words go to the include directories, and a word of only "-Fu" or
        // "-Fi" is skipped.
        if (word.size() > 3 && word[0] == '-' && word[1] == 'F' && (word[2] == 'u' || word[2] == 'i'))
            addOnce(word[2] == 'u' ? out.unitDirs : out.includeDirs,
                    absolutePath(word.substr(3), baseDir));
    }
}

void Reader::findLazarusDir()
{
    // A Lazarus directory given in the options wins, and it is not checked for existence.
    if (!m_options.lazarusDir.empty()) {
        m_project.lazarusDir = withoutTrailingSlash(m_options.lazarusDir);
        return;
    }
    const std::string primary = m_options.configDir.empty()
                                    ? UserHomeDirectory() + "/.lazarus"
                                    : withoutTrailingSlash(m_options.configDir);
    // The user's environment options come before the system-wide ones. A missing, unreadable or
    // malformed file is skipped without a message.
    for (const std::string &config :
         {primary + "/environmentoptions.xml", std::string("/etc/lazarus/environmentoptions.xml")}) {
        if (!isFile(config))
            continue;
        QDomDocument doc;
        std::string ignored;
        if (!loadXml(config, doc, ignored))
            continue;
        const std::string dir =
            value(doc.documentElement(), "EnvironmentOptions/LazarusDirectory");
        if (!dir.empty() && isDirectory(dir)) {
            // A relative LazarusDirectory is made absolute against the directory of the config
            // file that names it.
            m_project.lazarusDir = withoutTrailingSlash(absolutePath(dir, directoryOf(config)));
            return;
        }
    }
    // Last resort: common install locations, recognized by lcl/lclbase.lpk. canonical resolves a
    // symlinked directory such as "default" to its real path.
    for (const char *dir : {"/usr/lib/lazarus/default", "/usr/share/lazarus", "/usr/lib/lazarus"}) {
        if (isFile(std::string(dir) + "/lcl/lclbase.lpk")) {
            m_project.lazarusDir = fs::canonical(dir).string();
            return;
        }
    }
}

void Reader::loadPackageLinks()
{
    const std::string primary = m_options.configDir.empty()
                                    ? UserHomeDirectory() + "/.lazarus"
                                    : withoutTrailingSlash(m_options.configDir);
    const std::string links = primary + "/packagefiles.xml";
    QDomDocument doc;
    std::string ignored;
    if (isFile(links) && loadXml(links, doc, ignored)) {
        for (const QDomElement &item :
             listItems(element(doc.documentElement(), "UserPkgLinks"), QStringLiteral("Item"))) {
            const std::string name = value(item, "Name");
            const std::string file = value(item, "Filename");
            // The first entry for a name wins, and later entries with the same name, in any case,
            // are ignored.
            if (!name.empty() && !file.empty() && !m_userLinks.count(upper(name)))
                m_userLinks[upper(name)] = file;
        }
    }
    // Without a Lazarus directory there is no globallinks directory to look in.
    if (m_project.lazarusDir.empty())
        return;
    // Lazarus's own packages: one "name-version.lpl" each, whose first line
    // is the package file, written with $(LazarusDir).
    std::error_code ec;
    // With the error_code form, a missing or unreadable globallinks directory just gives no
    // entries.
    for (const auto &entry :
         fs::directory_iterator(m_project.lazarusDir + "/packager/globallinks", ec)) {
        const std::string file = entry.path().filename().string();
        if (!endsWithNoCase(file, ".lpl"))
            continue;
        const std::size_t dash = file.rfind('-');
        // The name is the text before the last dash, so "lazutils-1.0.lpl" gives "lazutils";
        // without a dash only the ".lpl" is cut off.
        const std::string name = file.substr(0, dash == std::string::npos ? file.size() - 4 : dash);
        std::ifstream in(entry.path());
        std::string line;
        if (std::getline(in, line) && !line.empty()) {
            // Removes the carriage return left by a file with Windows line ends.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // emplace keeps the first link found for a name.
            m_globalLinks.emplace(upper(name), line);
        }
    }
}

// Where Lazarus's base packages live in its installation: the IDE knows these
// without any link file.
const std::map<std::string, const char *> &basePackages()
{
    // Keys are upper-cased to match the lookup in findPackage, and the paths are relative to the
    // Lazarus directory.
    static const std::map<std::string, const char *> table = {
        {"FCL", "packager/registration/fcl.lpk"},
        {"LAZUTILS", "components/lazutils/lazutils.lpk"},
        {"LCLBASE", "lcl/lclbase.lpk"},
        {"LCL", "lcl/interfaces/lcl.lpk"},
        {"SYNEDIT", "components/synedit/synedit.lpk"},
        {"BUILDINTF", "components/buildintf/buildintf.lpk"},
        {"IDEINTF", "components/ideintf/ideintf.lpk"},
        {"DEBUGGERINTF", "components/debuggerintf/debuggerintf.lpk"},
        {"LAZDEBUGGERGDBMI", "components/lazdebuggergdbmi/lazdebuggergdbmi.lpk"},
        {"LAZCONTROLS", "components/lazcontrols/lazcontrols.lpk"},
        {"CODETOOLS", "components/codetools/codetools.lpk"},
        {"LAZCONTROLDSGN", "components/lazcontrols/design/lazcontroldsgn.lpk"},
    };
    return table;
}

// `name`.lpk in `dir` or at most `depth` levels below, the name compared
// without case.
std::string searchBelow(const std::string &dir, const std::string &name, int depth)
{
    std::error_code ec;
    const std::string wanted = upper(name + ".lpk");
    // Directories that cannot be entered for lack of permission are skipped. Any other iteration
    // error ends the search with nothing found.
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Stops descent at `depth`. With depth 0 only the entries of `dir` itself are looked at;
        // with 4, files up to four directory levels below it are found.
        if (it.depth() >= depth)
            it.disable_recursion_pending();
        // The file type is checked after the name matches, so a directory named like the package
        // is passed over.
        if (upper(it->path().filename().string()) == wanted && it->is_regular_file(ec))
            return it->path().string();
    }
    return {};
}

std::string Reader::findPackage(const std::string &name, const QDomElement &dependency,
                                const std::string &ownerDir)
{
    // Tries, in this order: DefaultFilename when it is marked Prefer, the user's links, Lazarus's
    // global links, the base package table, DefaultFilename anyway, the owner's own directory,
    // then each configured package directory up to four levels deep. The first file that exists
    // wins.
    std::vector<std::string> unknown;
    const Macros macros = baseMacros();
    const QDomElement defaultElement = element(dependency, "DefaultFilename");
    std::string defaultFile;
    if (!defaultElement.isNull()) {
        const std::string text = ss(defaultElement.attribute(QStringLiteral("Value")));
        const std::string expanded = macros.expand(text, unknown);
        // A default file name that uses unknown macros is not used at all.
        if (!text.empty() && unknown.empty())
            defaultFile = absolutePath(expanded, ownerDir);
    }
    const bool preferDefault =
        sameName(ss(defaultElement.attribute(QStringLiteral("Prefer"))), "True");
    if (preferDefault && isFile(defaultFile))
        return defaultFile;
    const auto link = [&](const std::map<std::string, std::string> &links) -> std::string {
        const auto it = links.find(upper(name));
        if (it == links.end())
            return {};
        std::vector<std::string> ignored;
        // Unknown macros in a link are not reported; the resulting path only has to name an
        // existing file.
        const std::string file = absolutePath(macros.expand(it->second, ignored), ownerDir);
        return isFile(file) ? file : std::string();
    };
    if (std::string file = link(m_userLinks); !file.empty())
        return file;
    if (std::string file = link(m_globalLinks); !file.empty())
        return file;
    if (!m_project.lazarusDir.empty()) {
        const auto it = basePackages().find(upper(name));
        if (it != basePackages().end() && isFile(m_project.lazarusDir + "/" + it->second))
            return m_project.lazarusDir + "/" + it->second;
    }
    if (isFile(defaultFile))
        return defaultFile;
    // Some projects keep their packages in their own directory.
    if (const std::string file = searchBelow(ownerDir, name, 0); !file.empty())
        return file;
    // Relative package directories from the options are taken against the project directory.
    for (const std::string &dir : m_options.packageDirs) {
        if (std::string file = searchBelow(absolutePath(dir, m_project.projectDir), name, 4);
            !file.empty())
            return file;
    }
    return {};
}

bool Reader::instrumented(const std::string &name) const
{
    // With all packages chosen, every package found is instrumented.
    if (m_options.withAllPackages)
        return true;
    for (const std::string &wanted : m_options.withPackages)
        if (sameName(wanted, name))
            return true;
    return false;
}

int Reader::requirePackages(const QDomElement &list, const std::string &ownerDir,
                            std::string &error)
{
    for (const QDomElement &item : listItems(list, QStringLiteral("Item"))) {
        const std::string name = value(item, "PackageName");
        // Free Pascal's own packages (FPMake) are the compiler's business.
        if (name.empty() || m_seen.count(upper(name)) ||
            sameName(value(item, "DependencyType"), "FPMake"))
            continue;
        // The name is marked before the package is read, so a cycle of requirements ends here.
        m_seen.insert(upper(name));
        const std::string file = findPackage(name, item, ownerDir);
        if (file.empty()) {
            // A package that cannot be found is still listed, with only its name, and a warning;
            // reading goes on.
            LazarusPackage missing;
            missing.name = name;
            m_project.packages.push_back(missing);
            m_project.warnings.push_back("Required package \"" + name + "\" not found");
            continue;
        }
        // A package that is found but cannot be parsed stops the whole read with an error.
        if (readPackage(name, file, error) < 0)
            return -1;
    }
    return 0;
}

int Reader::readPackage(const std::string &name, const std::string &lpkFile, std::string &error)
{
    QDomDocument doc;
    if (!loadXml(lpkFile, doc, error))
        return -1;
    const QDomElement package = element(doc.documentElement(), "Package");
    if (package.isNull()) {
        error = lpkFile + ": not a Lazarus package: it has no <Package> element";
        return -1;
    }
    const std::string dir = directoryOf(lpkFile);
    LazarusPackage pkg;
    // The package's own Name wins over the name it was required by, but instrumentation is checked
    // against both names.
    pkg.name = value(package, "Name", name);
    pkg.lpkFile = lpkFile;
    pkg.instrumented = instrumented(pkg.name) || instrumented(name);

    Macros macros = baseMacros();
    macros.set("PkgDir", dir);
    macros.set("PkgName", pkg.name);
    CompilerOptions own;
    // $(PkgOutDir) needs the package's own unit output directory first.
    {
        Macros early = macros;
        std::vector<std::string> ignored;
        const std::string outDir =
            value(package, "CompilerOptions/SearchPaths/UnitOutputDirectory");
        const std::string expanded = early.expand(outDir, ignored);
        macros.set("PkgOutDir", ignored.empty() && !outDir.empty() ? absolutePath(expanded, dir)
                                                                   : dir);
    }
    readCompilerOptions(element(package, "CompilerOptions"), macros, dir, lpkFile, own);
    pkg.usageDefines = definesOf(value(package, "UsageOptions/CustomOptions"), macros, lpkFile);
    pkg.defines = own.defines;
    pkg.includeDirs = own.includeDirs;
    // The package directory comes first among its source directories, followed by its unit search
    // paths.
    pkg.sourceDirs.push_back(dir);
    for (const std::string &d : own.unitDirs)
        addOnce(pkg.sourceDirs, d);
    for (const QDomElement &item : listItems(element(package, "Files"), QStringLiteral("Item"))) {
        const std::string file = value(item, "Filename");
        if (file.empty())
            continue;
        const std::string path = absolutePath(file, dir);
        // A file with no Type counts as a unit. Only units, main units and include files add their
        // directories.
        const std::string type = value(item, "Type", "Unit");
        if (sameName(type, "Include"))
            addOnce(pkg.includeDirs, directoryOf(path));
        else if (sameName(type, "Unit") || sameName(type, "Main Unit"))
            addOnce(pkg.sourceDirs, directoryOf(path));
    }
    // Each package is added before the packages it requires, so the list follows the depth-first
    // order in which packages are found.
    m_project.packages.push_back(pkg);
    return requirePackages(element(package, "RequiredPkgs"), dir, error);
}

std::string Reader::activeModeName(const std::string &lpiPath, const QDomElement &modes) const
{
    // The Active attribute of the .lpi's build modes is the default choice.
    std::string wanted = ss(modes.attribute(QStringLiteral("Active")));
    // The session file may remember another active mode.
    const std::string session =
        m_project.projectDir + "/" + fs::path(lpiPath).stem().string() + ".lps";
    QDomDocument sessionDoc;
    std::string ignored;
    if (isFile(session) && loadXml(session, sessionDoc, ignored)) {
        const QDomElement sessionModes =
            element(sessionDoc.documentElement(), "ProjectSession/BuildModes");
        if (sessionModes.hasAttribute(QStringLiteral("Active")))
            wanted = ss(sessionModes.attribute(QStringLiteral("Active")));
    }
    return wanted;
}

int Reader::chooseBuildMode(const std::string &lpiPath, const QDomElement &modes,
                            const std::vector<QDomElement> &modeItems, std::size_t &modeIndex,
                            std::string &error)
{
    for (const QDomElement &item : modeItems)
        m_project.buildModes.push_back(ss(item.attribute(QStringLiteral("Name"))));
    // A project with no build modes gets one named "default", so buildModes[0] exists in every
    // case below.
    if (m_project.buildModes.empty())
        m_project.buildModes.push_back("default");
    const std::string wanted =
        m_options.buildMode.empty() ? activeModeName(lpiPath, modes) : m_options.buildMode;
    modeIndex = 0;
    // An empty wanted name means the first mode is taken.
    bool found = wanted.empty();
    for (std::size_t i = 0; i < m_project.buildModes.size(); ++i) {
        if (!wanted.empty() && sameName(m_project.buildModes[i], wanted)) {
            modeIndex = i;
            found = true;
            break;
        }
    }
    if (!found) {
        // A mode asked for in the options must exist and an error lists the modes there are; an
        // active mode from the files that no longer exists is tolerated.
        if (!m_options.buildMode.empty()) {
            std::string names;
            for (const std::string &mode : m_project.buildModes)
                names += (names.empty() ? "" : ", ") + mode;
            error = lpiPath + ": no build mode \"" + m_options.buildMode +
                    "\" (the project has: " + names + ")";
            return -1;
        }
        modeIndex = 0; // a stale active mode: Lazarus takes the first
    }
    m_project.buildMode = m_project.buildModes[modeIndex];
    return 0;
}

std::string Reader::readBuildMatrix(const QDomElement &modes)
{
    std::string matrixOptions;
    for (const QDomElement &item :
         listItems(element(modes, "SharedMatrixOptions"), QStringLiteral("Item"))) {
        const std::vector<std::string> itemModes =
            splitList(ss(item.attribute(QStringLiteral("Modes"))), '\n');
        const bool inMode =
            std::any_of(itemModes.begin(), itemModes.end(), [&](const std::string &mode) {
                return sameName(mode, m_project.buildMode);
            });
        const std::vector<std::string> targets =
            splitList(ss(item.attribute(QStringLiteral("Targets"), QStringLiteral("#project"))),
                      ',');
        const bool forProject =
            std::any_of(targets.begin(), targets.end(), [](const std::string &target) {
                return target == "*" || sameName(target, "#project");
            });
        if (!inMode || !forProject)
            continue;
        const std::string type = ss(item.attribute(QStringLiteral("Type")));
        const std::string itemValue = ss(item.attribute(QStringLiteral("Value")));
        // Custom option texts are collected with blanks between them for definesOf. An IDEMacro
        // item for LCLWidgetType overrides the widget set taken from the macro values.
        if (type.empty() || sameName(type, "Custom"))
            matrixOptions += " " + itemValue;
        else if (sameName(type, "IDEMacro") &&
                 sameName(ss(item.attribute(QStringLiteral("MacroName"))), "LCLWidgetType"))
            m_widgetType = itemValue;
    }
    return matrixOptions;
}

void Reader::readTarget(const QDomElement &compilerOptions, const QDomElement &macroValues)
{
    const std::string cpu = value(compilerOptions, "CodeGeneration/TargetCPU");
    const std::string os = value(compilerOptions, "CodeGeneration/TargetOS");
    // The target falls back to x86_64 and linux when the options name none.
    m_project.targetCPU = cpu.empty() ? "x86_64" : cpu;
    m_project.targetOS = os.empty() ? "linux" : os;
    for (const QDomElement &item : listItems(macroValues, QStringLiteral("Macro"))) {
        if (sameName(ss(item.attribute(QStringLiteral("Name"))), "LCLWidgetType"))
            m_widgetType = ss(item.attribute(QStringLiteral("Value")));
    }
}

Macros Reader::projectMacros(const QDomElement &compilerOptions)
{
    Macros macros = baseMacros();
    // $(ProjOutDir) comes from the unit output directory, which may use the
    // other macros but not itself.
    std::vector<std::string> unknown;
    const std::string outDir = value(compilerOptions, "SearchPaths/UnitOutputDirectory");
    // Expanded with the base macros only, so an output directory that uses $(ProjOutDir), or any
    // other unknown macro, falls back to the project directory.
    const std::string expanded = macros.expand(outDir, unknown);
    m_project.unitOutputDir = outDir.empty() || !unknown.empty()
                                  ? m_project.projectDir
                                  : absolutePath(expanded, m_project.projectDir);
    macros.set("ProjOutDir", m_project.unitOutputDir);
    return macros;
}

void Reader::takeChecks(const CompilerOptions &options)
{
    m_project.syntaxMode = options.syntaxMode;
    m_project.ioChecks = options.ioChecks;
    m_project.rangeChecks = options.rangeChecks;
    m_project.overflowChecks = options.overflowChecks;
    m_project.stackChecks = options.stackChecks;
    m_project.assertions = options.assertions;
    m_project.ansiStrings = options.ansiStrings;
    m_project.optimizationLevel = options.optimizationLevel;
}

int Reader::readUnits(const QDomElement &projectOptions, const std::string &lpiPath,
                      std::vector<std::string> &unitDirs, std::string &error)
{
    const std::vector<QDomElement> units =
        listItems(element(projectOptions, "Units"), QStringLiteral("Unit"));
    // MainUnit is an index into the unit list, 0 when absent. The main unit is taken even when it
    // is not marked as part of the project.
    const std::string mainText = value(projectOptions, "General/MainUnit", "0");
    const int mainIndex = std::atoi(mainText.c_str());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::string file = value(units[i], "Filename");
        if (file.empty())
            continue;
        const std::string path = absolutePath(file, m_project.projectDir);
        if (static_cast<int>(i) == mainIndex)
            m_project.mainSource = path;
        // Only units that are part of the project add their directories.
        if (!flag(units[i], "IsPartOfProject", false))
            continue;
        addOnce(unitDirs, directoryOf(path));
        // Lazarus lists it among the project's files; the build will miss it.
        if (static_cast<int>(i) != mainIndex && !isFile(path))
            m_project.warnings.push_back("Project file not found: " + path);
    }
    if (m_project.mainSource.empty()) {
        error = lpiPath + ": the project names no main source file";
        return -1;
    }
    if (!isFile(m_project.mainSource)) {
        error = lpiPath + ": its main source " + m_project.mainSource + " does not exist";
        return -1;
    }
    return 0;
}

void Reader::findTargetFile(const std::string &targetFile, const Macros &macros,
                            const std::string &lpiPath)
{
    // Target/Filename relative to the project directory; without one,
    // Lazarus links the main source's name into the unit output directory
    // (the project directory when the project names none).
    if (targetFile.empty()) {
        // For main source "/p/demo.lpr" and no unit output directory, the target is "/p/demo".
        m_project.targetFile =
            m_project.unitOutputDir + "/" + fs::path(m_project.mainSource).stem().string();
        return;
    }
    std::vector<std::string> unknown;
    const std::string expanded = macros.expand(targetFile, unknown);
    // Unknown macros are reported, but the path is still used with them left in.
    reportUnknown(unknown, targetFile, lpiPath);
    m_project.targetFile = absolutePath(expanded, m_project.projectDir);
}

void Reader::addProjectDirectories(const CompilerOptions &options,
                                   const std::vector<std::string> &unitDirs)
{
    // The project directory always comes first in both the source and include directories.
    m_project.sourceDirs.push_back(m_project.projectDir);
    for (const std::string &d : options.unitDirs)
        addOnce(m_project.sourceDirs, d);
    for (const std::string &d : unitDirs)
        addOnce(m_project.sourceDirs, d);
    m_project.includeDirs.push_back(m_project.projectDir);
    for (const std::string &d : options.includeDirs)
        addOnce(m_project.includeDirs, d);
}

void Reader::addPackageContributions()
{
    for (const LazarusPackage &pkg : m_project.packages) {
        // Every package's usage defines apply; a package's own defines and directories apply only
        // when it is instrumented.
        for (const std::string &d : pkg.usageDefines)
            addOnce(m_project.defines, d);
        if (!pkg.instrumented)
            continue;
        for (const std::string &d : pkg.defines)
            addOnce(m_project.defines, d);
        for (const std::string &d : pkg.sourceDirs)
            addOnce(m_project.sourceDirs, d);
        for (const std::string &d : pkg.includeDirs)
            addOnce(m_project.includeDirs, d);
    }
    // Warns for each package asked for in the options that the requirements never named; a
    // required package that could not be found still counts as named.
    for (const std::string &wantedPackage : m_options.withPackages) {
        const bool known = std::any_of(
            m_project.packages.begin(), m_project.packages.end(),
            [&](const LazarusPackage &p) { return sameName(p.name, wantedPackage); });
        if (!known)
            m_project.warnings.push_back("Package \"" + wantedPackage +
                                         "\" to be profiled is not required by the project");
    }
}

int Reader::readProject(const std::string &lpiPath, std::string &error)
{
    QDomDocument doc;
    if (!loadXml(lpiPath, doc, error))
        return -1;
    const QDomElement root = doc.documentElement();
    const QDomElement projectOptions = element(root, "ProjectOptions");
    if (projectOptions.isNull()) {
        error = lpiPath + ": not a Lazarus project: it has no <ProjectOptions> element";
        return -1;
    }
    m_project.lpiFile = lpiPath;
    m_project.projectDir = directoryOf(lpiPath);

    // Build modes: the first one's options are the file's top-level
    // <CompilerOptions>, every other mode carries its own.
    const QDomElement modes = element(projectOptions, "BuildModes");
    const std::vector<QDomElement> modeItems = listItems(modes, QStringLiteral("Item"));
    std::size_t modeIndex = 0;
    if (chooseBuildMode(lpiPath, modes, modeItems, modeIndex, error) < 0)
        return -1;
    // The first mode's options sit at the top level, <CompilerOptions> under the root and
    // <MacroValues> under <ProjectOptions>; other modes read both from their own item. modeItems
    // is indexed only for a later mode, which exists only when the file lists more than one mode.
    const bool firstMode = modeIndex == 0;
    const QDomElement compilerOptions =
        element(firstMode ? root : modeItems[modeIndex], "CompilerOptions");
    const QDomElement macroValues =
        element(firstMode ? projectOptions : modeItems[modeIndex], "MacroValues");

    // These steps depend on their order: the global links need the Lazarus directory, the macros
    // need the target and widget set, and the build matrix needs the chosen build mode.
    findLazarusDir();
    loadPackageLinks();
    readTarget(compilerOptions, macroValues);
    // The build matrix ("Additions and overrides"): options and macro values
    // for the build modes each item names, for the project unless its
    // targets say otherwise. Custom options are taken once the macros are set.
    const std::string matrixOptions = readBuildMatrix(modes);

    const Macros macros = projectMacros(compilerOptions);
    CompilerOptions options;
    readCompilerOptions(compilerOptions, macros, m_project.projectDir, lpiPath, options);
    takeChecks(options);
    m_project.defines = options.defines;
    // Defines from the build matrix's custom options come after the project's own defines.
    for (const std::string &d : definesOf(matrixOptions, macros, lpiPath))
        addOnce(m_project.defines, d);

    // The project's files: the main one (MainUnit, by default the first)
    // and every file that is part of the project.
    std::vector<std::string> unitDirs;
    if (readUnits(projectOptions, lpiPath, unitDirs, error) < 0)
        return -1;
    findTargetFile(options.targetFile, macros, lpiPath);
    addProjectDirectories(options, unitDirs);

    const QDomElement required = element(projectOptions, "RequiredPackages");
    // Required packages are looked for relative to the project directory and read recursively; a
    // package that cannot be parsed ends the read.
    if (requirePackages(required, m_project.projectDir, error) < 0)
        return -1;
    addPackageContributions();
    return 0;
}

} // namespace

bool IsLazarusProjectFile(const std::string &path)
{
    // An .lpr main source is accepted as well; LazarusInfoFile maps it to its .lpi.
    return endsWithNoCase(path, ".lpi") || endsWithNoCase(path, ".lpr");
}

std::string LazarusInfoFile(const std::string &path)
{
    if (endsWithNoCase(path, ".lpi"))
        return path;
    // "/p/demo.lpr" gives "/p/demo.lpi".
    return fs::path(path).replace_extension(".lpi").string();
}

int ReadLazarusProject(const std::string &lpiPath, const LazarusOptions &options,
                       LazarusProject &project, std::string &error)
{
    // The project is reset first, so after a failed read it holds only what was read before the
    // error.
    project = LazarusProject();
    error.clear();
    Reader reader(options, project);
    return reader.readProject(lpiPath, error);
}

std::string FreePascalSymbols(const std::string &cpu, const std::string &os)
{
    // The version symbols are fixed. An unknown CPU gives "CPU" followed by its upper-cased name:
    // "aarch64" gives "CPUAARCH64".
    std::string text = "FPC VER3 VER3_2 VER3_2_2 ";
    const std::string c = upper(cpu);
    if (c == "X86_64")
        text += "CPUX86_64 CPUAMD64 CPUX64 CPU64 ";
    else if (c == "I386")
        text += "CPU386 CPUI386 CPU32 ";
    else
        text += "CPU" + c + " ";
    const std::string o = upper(os);
    text += o + " ";
    // The OS name itself is always added; the listed Unix-like systems also get UNIX, and Win32
    // and Win64 get WINDOWS and MSWINDOWS.
    if (o == "LINUX" || o == "FREEBSD" || o == "DARWIN" || o == "NETBSD" || o == "OPENBSD")
        text += "UNIX ";
    else if (o == "WIN32" || o == "WIN64")
        text += "WINDOWS MSWINDOWS ";
    return text;
}

void ParsePackageChoice(const std::string &text, LazarusOptions &options)
{
    // "all" in any case chooses every package. Otherwise the comma-separated names are added to
    // any names already chosen, without duplicates.
    if (sameName(text, "all")) {
        options.withAllPackages = true;
        return;
    }
    for (const std::string &name : splitList(text, ','))
        addOnce(options.withPackages, name);
}

} // namespace tickmeter
