#pragma once

// The lines that give instrumented code its runtime units: the rewritten
// uses clause (the clause as written, kept for builds without PROFILE, and the
// clause with the runtime units added, for PROFILE builds), the marker and
// online-operation lines of a profiled program, and the uses line for a unit
// that has no uses clause at all.

#include <string>
#include <string_view>

namespace tickmeter {

// The last line of a uses clause, `line`, with the clause's ";" at 1-based
// column `semicolon`, rewritten for builds without PROFILE.
std::string KeptUsesLine(std::string_view line, std::size_t semicolon);

// The same line with the runtime units added for PROFILE builds:
// `Measlive` and `Meascore` for a program, `Meascore` alone otherwise.
std::string ProfileUsesLine(std::string_view line, std::size_t semicolon, bool program);

// The marker line written between the two in a program.
std::string ProgramMarkerLine();

// The call of the online-operation window, written before "Application.Run".
std::string OnlineOperationLine();

// The uses clause given to a unit without one, right after "implementation".
std::string ImplementationUsesLine();

// True when the upper-cased scanned line declares a library: "LIBRARY" (its
// first occurrence) stands alone, after the line start, a blank, "}" or ";"
// and before the line end, a blank, ";" or "{".
bool DeclaresLibrary(std::string_view upper);

} // namespace tickmeter
