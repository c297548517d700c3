// The yardstick of the run driver benchmark: rewrite every listed file line by
// line through a new file renamed over the old one, with no instrumenting.
//
//   line_copy FILE...      (or the file names on standard input, one a line)
#include <cstdio>
#include <iostream>
#include <string>

static bool copyLines(const std::string &path)
{
    const std::string temp = path + ".copy";
    std::FILE *in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    std::FILE *out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char *line = nullptr;
    std::size_t capacity = 0;
    ssize_t n;
    bool ok = true;
    while ((n = ::getline(&line, &capacity, in)) > 0)
        ok = ok &&
             std::fwrite(line, 1, static_cast<std::size_t>(n), out) == static_cast<std::size_t>(n);
    std::free(line);
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

int main(int argc, char **argv)
{
    int failed = 0;
    int files = 0;
    const auto one = [&](const std::string &path) {
        ++files;
        if (!copyLines(path)) {
            std::cerr << "line_copy: cannot rewrite " << path << "\n";
            ++failed;
        }
    };
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            one(argv[i]);
    } else {
        std::string path;
        while (std::getline(std::cin, path))
            one(path);
    }
    std::cout << files << " files copied line by line\n";
    return failed == 0 ? 0 : 1;
}
