#pragma once

// What the round-trip checks of the instrumenter compare: a text cleaned of
// every inserted statement, and a text without the blanks and line breaks
// that instrumenting may move when it splits a line.

#include "instrument/instrumenter.h"

#include <string>

namespace tickmeter::test {

// `text` after cleaning, as "Clean sources" writes it.
inline std::string CleanText(const std::string &text)
{
    StringChannels channels(text);
    InstrumentRunState run;
    MethodListWriter list;
    InstrumentRequest request;
    request.mode = RunMode::Clean;
    InstrumentSource(channels, request, run, list, nullptr);
    return channels.result();
}

// `text` without blanks, tabs, carriage returns and line feeds.
inline std::string WithoutBlanks(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

} // namespace tickmeter::test
