#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tickmeter::cli {

// Collects the lines a command writes to standard output and standard error
// and hands them on in large pieces: when a piece grows past a size, when a
// while has passed since the last one (so that a long run still shows its
// progress), before a question and when flushed or destroyed. Standard error
// is handed on after standard output.
class ConsoleBuffer
{
public:
    enum Stream { Out = 1, Err = 2 };
    // Writes `bytes` to the stream; called once per piece.
    using Sink = std::function<void(Stream stream, std::string_view bytes)>;
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t PieceBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds MaxDelay{200};

    // The sink defaults to the process's standard output and error.
    explicit ConsoleBuffer(Sink sink = {});
    ~ConsoleBuffer();
    ConsoleBuffer(const ConsoleBuffer &) = delete;
    ConsoleBuffer &operator=(const ConsoleBuffer &) = delete;

    // Appends `text` and a line end to the stream.
    void line(Stream stream, std::string_view text);
    // Hands on everything collected.
    void flush();

private:
    Sink m_sink;
    std::string m_out;
    std::string m_err;
    Clock::time_point m_lastFlush;
};

} // namespace tickmeter::cli
