#include "viewer/resultexport.h"

#include "viewer/resultfiles.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace tickmeter {

namespace {

// A number as written for a program to read: whole numbers without a
// fraction, others with up to six decimals, never grouped.
std::string plainNumber(double value)
{
    // Infinity and NaN are written as 0, so a reader never meets "inf" or "nan".
    if (!std::isfinite(value))
        return "0";
    // A whole value in this range is written as a 64-bit integer, e.g. 1234.0 gives "1234"; larger
    // whole values take the six-decimal path and lose their zeros below.
    if (value == std::floor(value) && std::fabs(value) < 9.0e15)
        return std::to_string(static_cast<std::int64_t>(value));
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string s = text;
    // Trailing zeros go first, then a bare point, so 2.500000 becomes "2.5" and 0.0000001 becomes
    // "0"; "%.6f" always writes a point, so the loop stops there at the latest.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string csvField(const std::string &text)
{
    const std::string utf8 = latin1ToUtf8(text);
    // A field is quoted only when it holds a comma, quote or line break, and each inner quote is
    // doubled: a"b,c becomes "a""b,c". Bytes added by the conversion are all 0x80 or above and
    // never match.
    if (utf8.find_first_of(",\"\r\n") == std::string::npos)
        return utf8;
    std::string quoted = "\"";
    for (const char c : utf8) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string jsonString(const std::string &text)
{
    std::string out = "\"";
    for (const char c : latin1ToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The values of a method in the order of csvColumns(), names as texts.
std::vector<std::string> columnValues(const FlatRun &run, const FlatMethod &m)
{
    // Positions 1 to 3 must stay unit, class and method, since kFirstNumberAfterNames and both
    // exports decide quoting by position.
    return {std::to_string(run.run),
            m.unit,
            m.cls,
            m.method,
            plainNumber(m.percent),
            std::to_string(m.calls),
            std::to_string(m.rt),
            std::to_string(m.rtSum),
            std::to_string(m.rtChild),
            std::to_string(m.rtSumChild),
            plainNumber(m.percentChild),
            plainNumber(run.microseconds(static_cast<double>(m.rtSum))),
            plainNumber(run.microseconds(static_cast<double>(m.rtSumChild)))};
}

// Values 1 up to this index are texts to be quoted or escaped; the run at 0 and everything from
// here on are written bare.
constexpr std::size_t kFirstNumberAfterNames = 4;

} // namespace

std::string methodLocationsPath(const std::string &directory)
{
    // An empty directory yields the bare name, relative to the working directory; otherwise a "/"
    // is added only when the directory lacks one.
    if (directory.empty())
        return "proflst.loc";
    return directory.back() == '/' ? directory + "proflst.loc" : directory + "/proflst.loc";
}

bool readMethodLocations(const std::string &path, std::vector<MethodLocation> &locations)
{
    locations.clear();
    std::string content;
    if (readWholeFile(path, content) != FileRead::Ok)
        return false;
    TextLines lines(content);
    while (!lines.atEnd()) {
        std::string_view line = lines.next();
        // A trailing carriage return is dropped, so files with CRLF line ends give the same
        // locations.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        MethodLocation location;
        // The last ";" splits file and line, so a file name that holds ";" stays whole.
        const std::size_t separator = line.rfind(';');
        if (separator == std::string_view::npos) {
            location.file = std::string(line);
        } else {
            location.file = std::string(line.substr(0, separator));
            const std::string_view number = line.substr(separator + 1);
            // from_chars leaves location.line unchanged on failure, so a line number that is not a
            // number stays 0 (unknown); "12x" still gives 12.
            std::from_chars(number.data(), number.data() + number.size(), location.line);
        }
        // Every line, an empty one too, adds an entry, which keeps entry k aligned with method
        // number k.
        locations.push_back(std::move(location));
    }
    return true;
}

std::string latin1ToUtf8(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // A byte above 0x7F has the code point of equal value, written as two UTF-8 bytes:
            // 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

const std::vector<std::string> &csvColumns()
{
    // Built once on first use; the returned reference stays valid, and the order must match
    // columnValues.
    static const std::vector<std::string> columns = {
        "run",          "unit",          "class",           "method",
        "percent",      "calls",         "rt_cycles",       "rt_sum_cycles",
        "rt_child_cycles", "rt_sum_child_cycles", "percent_child", "rt_sum_us",
        "rt_sum_child_us"};
    return columns;
}

std::string exportCsv(const FlatRun &run)
{
    std::string out;
    for (std::size_t i = 0; i < csvColumns().size(); ++i)
        out += (i ? "," : "") + csvColumns()[i];
    out += '\n';
    for (const FlatMethod &m : run.methods) {
        const std::vector<std::string> values = columnValues(run, m);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i)
                out += ',';
            // Numbers hold no comma or quote, so only the name columns go through csvField.
            out += i >= 1 && i < kFirstNumberAfterNames ? csvField(values[i]) : values[i];
        }
        out += '\n';
    }
    return out;
}

std::string exportJson(const FlatRun &run)
{
    // The run and its comment stand once at the top level, which is why each method object below
    // leaves out column 0.
    std::string out = "{\n  \"run\": " + std::to_string(run.run) +
                      ",\n  \"mhz\": " + plainNumber(run.mhz) +
                      ",\n  \"comment\": " + jsonString(run.comment) +
                      ",\n  \"total_cycles\": " + std::to_string(run.totalRT) +
                      ",\n  \"methods\": [";
    const std::vector<std::string> &keys = csvColumns();
    for (std::size_t r = 0; r < run.methods.size(); ++r) {
        out += r ? ",\n    {" : "\n    {";
        const std::vector<std::string> values = columnValues(run, run.methods[r]);
        // The run stands once above; each method starts with its names.
        for (std::size_t i = 1; i < values.size(); ++i) {
            out += i > 1 ? ", " : "";
            out += "\"" + keys[i] + "\": ";
            // The column titles hold no character that needs escaping, so they serve as keys
            // directly.
            out += i < kFirstNumberAfterNames ? jsonString(values[i]) : values[i];
        }
        out += "}";
    }
    // An empty run closes as "methods": [] on one line; otherwise the closing bracket gets a line
    // of its own.
    out += run.methods.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string exportCallgrind(const CallTree &tree, const std::vector<MethodLocation> &locations,
                            const std::string &command)
{
    const auto methodCount = static_cast<std::int32_t>(tree.methods().size());
    // This sum of every node's own cycles is written both as summary and as totals.
    std::int64_t ownSum = 0;
    for (const CallNode &node : tree.nodes())
        ownSum += node.self;

    std::string out = "# callgrind format\nversion: 1\ncreator: tickmeter\n";
    out += "cmd: " + latin1ToUtf8(command) + "\n";
    out += "positions: line\nevents: Cycles\n";
    out += "summary: " + std::to_string(ownSum) + "\n\n";

    // Files and functions are named once in full and then by number.
    std::unordered_map<std::string, int> fileIds;
    // The first fn= or cfn= line of a method writes its name after "(n)"; later ones write only
    // the number.
    std::vector<std::uint8_t> functionNamed(static_cast<std::size_t>(methodCount), 0);
    const auto location = [&](std::int32_t method) {
        const std::int32_t number = tree.methods()[static_cast<std::size_t>(method)].number;
        if (number >= 0 && static_cast<std::size_t>(number) < locations.size())
            return locations[static_cast<std::size_t>(number)];
        return MethodLocation{"???", 0};
    };
    // "(n)": built by appending, as "(" + text trips a false overlap warning
    // of some compilers.
    const auto compressed = [](int id) {
        std::string text = "(";
        text += std::to_string(id);
        text += ')';
        return text;
    };
    const auto file = [&](std::int32_t method) {
        const std::string name = location(method).file.empty() ? "???" : location(method).file;
        // emplace keeps an existing entry, so a file seen before gets its old number; a new file
        // gets the next one from 1 and is written once as "(1) name", later as "(1)".
        const auto [at, added] = fileIds.emplace(name, static_cast<int>(fileIds.size()) + 1);
        const std::string id = compressed(at->second);
        return added ? id + " " + latin1ToUtf8(name) : id;
    };
    const auto function = [&](std::int32_t method) {
        // Function ids are the method index plus one, so they start at 1 like the file ids.
        const std::string id = compressed(method + 1);
        if (functionNamed[static_cast<std::size_t>(method)])
            return id;
        functionNamed[static_cast<std::size_t>(method)] = 1;
        return id + " " + latin1ToUtf8(tree.frameName(method));
    };

    for (std::int32_t m = 0; m < methodCount; ++m) {
        const MethodFigures figures = tree.figures(m);
        const std::string line = std::to_string(location(m).line);
        out += "fl=" + file(m) + "\n";
        out += "fn=" + function(m) + "\n";
        out += line + " " + std::to_string(figures.self) + "\n";
        for (const CallEdge &callee : tree.calleesOutermost(m)) {
            out += "cfi=" + file(callee.method) + "\n";
            out += "cfn=" + function(callee.method) + "\n";
            out += "calls=" + std::to_string(callee.calls) + " " +
                   std::to_string(location(callee.method).line) + "\n";
            // The call's cost, including its callees, is placed on the caller's header line, the
            // only line known for the caller.
            out += line + " " + std::to_string(callee.total) + "\n";
        }
        out += "\n";
    }
    out += "totals: " + std::to_string(ownSum) + "\n";
    return out;
}

} // namespace tickmeter
