#pragma once

// The statements the instrumenter puts into method bodies, measured blocks and
// initialization and finalization sections. Each is one whole line that begins
// with "{$IFDEF PROFILE}", so the program compiles unchanged while PROFILE is
// undefined and cleaning can take the line out again.

#include "instrument/enginestate.h"

#include <string>
#include <string_view>

namespace tickmeter {

// The measurement runtime's core unit, named in every inserted call.
inline constexpr std::string_view MeasureUnit = "Meascore";
// The runtime's online-operation unit, used by profiled programs only.
inline constexpr std::string_view LiveUnit = "Measlive";

// Entry statement for method number `n`.
//  - kylix style, ordinary body: reads the time-stamp counter, calls ProfStop,
//    opens a Try and calls ProfEnter with `n` and Self (when `withSelf`) or 0;
//  - kylix style, assembler body: the same inside pushad/popad, `n` or $10000;
//  - portable style: ProfIn(n); Try;  (assembler bodies get none);
//  - post-mortem mode: try; PomoEnter(n); try;  (assembler bodies get none).
std::string EntryLine(RunMode mode, StatementStyle style, int n, bool withSelf, bool assembler);

// Exit statement for method number `n`; closes what EntryLine opened. In
// post-mortem mode the kylix form reports an exception with "except else",
// the portable form with a plain handler that raises it again.
std::string ExitLine(RunMode mode, StatementStyle style, int n, bool assembler);

// True when `style` and `mode` leave assembler bodies without statements:
// neither post-mortem review nor the portable style can wrap them.
bool SkipsAssemblerBodies(RunMode mode, StatementStyle style);

// The line that gives portable-style units exceptions (try/finally) in every
// compiler mode, mode fpc and tp included. It must stand before the unit's
// first declaration.
inline constexpr std::string_view ExceptionsSwitchLine =
    "{$IFDEF PROFILE}{$modeswitch exceptions}{$ENDIF}";

// Insert "{$ENDIF}" into `text` before the first "//" at or after `from`
// (0-based); when there is none, before the first "(*"; when there is none,
// before the first "{"; else append it.
std::string InsertEndif(std::string_view text, std::size_t from);

// The three Application calls that profile mode redirects to the runtime.
struct CallReplacement
{
    std::size_t position = 0;     // 1-based column of the call in the line; 0 when none
    std::size_t length = 0;       // length of the replaced call text
    std::string_view replacement; // runtime routine, with its leading "."
};

// The call to redirect in `upperScanned` (the upper-cased scanned line), if any:
// the first of the three calls found decides, and it counts only when it also
// passes its boundary check. `pairs` is Pairs(upperScanned), or AnyPairs.
CallReplacement FindReplacement(std::string_view upperScanned, PairSet pairs = AnyPairs);

// The line with the call redirected to the runtime, for PROFILE builds; the
// text behind its {$ENDIF} is dropped unless it is a line comment, as the kept
// line holds it outside both conditions.
std::string ReplacedCallLine(std::string_view line, const CallReplacement &call);
// The line as written, kept for builds without PROFILE.
std::string KeptCallLine(std::string_view line, const CallReplacement &call);

// True when `rest` (the text behind a body's BEGIN or ASM) holds more than
// blanks once one "(* *)" comment, one "{ }" comment and a "//" comment are
// taken out; an unclosed "(*" or "{" counts as text.
bool HasTextBehind(std::string_view rest);

} // namespace tickmeter
