#include "cli/consolebuffer.h"

#include "base/files.h"

#include <cerrno>
#include <iostream>
#include <unistd.h>

namespace tickmeter::cli {

namespace {

void writeToFd(ConsoleBuffer::Stream stream, std::string_view bytes)
{
    // What the program wrote through the standard streams before goes first.
    (stream == ConsoleBuffer::Out ? std::cout : std::cerr).flush();
    const int fd = stream == ConsoleBuffer::Out ? STDOUT_FILENO : STDERR_FILENO;
    // A closed console loses the text, not the run.
    (void)WriteAll(fd, bytes);
}

} // namespace

ConsoleBuffer::ConsoleBuffer(Sink sink)
    : m_sink(sink ? std::move(sink) : Sink(writeToFd)), m_lastFlush(Clock::now())
{
}

ConsoleBuffer::~ConsoleBuffer()
{
    flush();
}

void ConsoleBuffer::line(Stream stream, std::string_view text)
{
    std::string &buffer = stream == Out ? m_out : m_err;
    buffer.append(text);
    buffer += '\n';
    if (m_out.size() + m_err.size() >= PieceBytes || Clock::now() - m_lastFlush >= MaxDelay)
        flush();
}

void ConsoleBuffer::flush()
{
    if (!m_out.empty())
        m_sink(Out, m_out);
    if (!m_err.empty())
        m_sink(Err, m_err);
    m_out.clear();
    m_err.clear();
    m_lastFlush = Clock::now();
}

} // namespace tickmeter::cli
