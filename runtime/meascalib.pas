{ Meascalib: calibration of the probe's cost and of the CPU clock.

  Two small methods carry exactly the statements that instrumentation puts
  into every method (the kylix form on 32-bit x86, the portable form
  elsewhere) and run a thousand times at start, numbered past the method
  list, through the same path in the core as every measured call: counts,
  the method's slot and, with the call graph on, its node. The outer one
  calls the empty one 16 times in a loop, so that the calls are measured
  back to back, as in a program's loops, and not one by one: the readings
  of the time-stamp counter do not wait for the instructions before them,
  and how much of the probe's work falls on each side of a reading depends
  on what runs around it. With the per-call constants at zero:
  - the empty method's span is the cost of the probe between its entry and
    exit reading: CalIn;
  - the outer method spans one such cost and 16 whole calls, each CalIn
    plus the rest (the call itself, the runtime's work outside the
    readings, the try/finally frame): CalOut = (its span - CalIn) / 16 - CalIn.
  Medians, so that an interrupt during calibration does not count. The
  counts are cleared afterwards.

  The clock frequency is the count of time-stamp cycles over the whole run
  divided by the run's duration on the monotonic clock; without the
  time-stamp counter, times are nanoseconds and the "clock" is 1000 MHz. }
unit Meascalib;

{$mode delphi}{$IFDEF CPUI386}{$asmmode intel}{$ENDIF}

interface

{ Measures CalIn and CalOut; the core must be started. }
procedure Calibrate;
{ Remembers the time-stamp counter and the clock at program start. }
procedure StartClock;
{ The CPU clock in MHz over the time since StartClock (at least 100 ms). }
function MeasuredMHz: Integer;

const
  CalibSamples = 1001;
  { Calls of the empty method per sample. }
  CalibCalls = 16;

implementation

uses SysUtils, Linux, UnixType, Meascore;

var
  StartStamp: Int64;
  StartNanos: Int64;
  { Numbers of the two calibration methods: the first ones past the list. }
  CalEmptyNum, CalOuterNum: LongInt;

function MonotonicNanos: Int64;
var
  T: TTimeSpec;
begin
  clock_gettime(CLOCK_MONOTONIC, @T);
  Result := Int64(T.tv_sec) * 1000000000 + T.tv_nsec;
end;

procedure StartClock;
begin
  StartNanos := MonotonicNanos;
  StartStamp := ReadStamp;
end;

function MeasuredMHz: Integer;
var
  Nanos, Stamp: Int64;
begin
  {$IF not (DEFINED(CPUI386) or DEFINED(CPUX86_64))}
  Exit(1000);
  {$ENDIF}
  Nanos := MonotonicNanos - StartNanos;
  if Nanos < 100000000 then
  begin
    Sleep((100000000 - Nanos) div 1000000 + 1);
    Nanos := MonotonicNanos - StartNanos;
  end;
  Stamp := ReadStamp - StartStamp;
  Result := Round(Stamp * 1000.0 / Nanos);
end;

{$IFDEF CPUI386}
procedure CalEmpty;
begin
asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,CalEmptyNum; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end;
finally; asm DW 310FH; mov ecx,CalEmptyNum; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end;
end;

procedure CalOuter;
var
  I: Integer;
begin
asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,CalOuterNum; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end;
  for I := 1 to CalibCalls do
    CalEmpty;
finally; asm DW 310FH; mov ecx,CalOuterNum; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end;
end;
{$ELSE}
procedure CalEmpty;
begin
Meascore.ProfIn(CalEmptyNum); Try;
finally; Meascore.ProfOut(CalEmptyNum); end;
end;

procedure CalOuter;
var
  I: Integer;
begin
Meascore.ProfIn(CalOuterNum); Try;
  for I := 1 to CalibCalls do
    CalEmpty;
finally; Meascore.ProfOut(CalOuterNum); end;
end;
{$ENDIF}

type
  TSamples = array of Int64;

function Median(var A: TSamples): Int64;
var
  I, J: Integer;
  V: Int64;
begin
  for I := 1 to High(A) do
  begin
    V := A[I];
    J := I;
    while (J > 0) and (A[J - 1] > V) do
    begin
      A[J] := A[J - 1];
      Dec(J);
    end;
    A[J] := V;
  end;
  Result := A[Length(A) div 2];
end;

procedure Calibrate;
var
  Empty, Outer: TSamples;
  I: Integer;
  Before, BeforeOuter, E: Int64;
  WasActive: Boolean;
begin
  CalEmptyNum := Length(Activating);
  if CalEmptyNum > CalibBase - 2 then
    CalEmptyNum := CalibBase - 2;
  CalOuterNum := CalEmptyNum + 1;
  WasActive := ProfIsActive;
  ProfActivate;
  CalIn := 0;
  CalOut := 0;
  SetLength(Empty, CalibSamples);
  SetLength(Outer, CalibSamples);
  for I := 0 to 199 do
    CalOuter;   { warm caches and branch predictors }
  for I := 0 to CalibSamples - 1 do
  begin
    Before := ProfMethodStat(CalEmptyNum).TotalSum;
    BeforeOuter := ProfMethodStat(CalOuterNum).TotalSum;
    CalOuter;
    Empty[I] := ProfMethodStat(CalEmptyNum).TotalSum - Before;
    Outer[I] := ProfMethodStat(CalOuterNum).TotalSum - BeforeOuter;
  end;
  E := Median(Empty);
  CalIn := (E + CalibCalls div 2) div CalibCalls;
  CalOut := (Median(Outer) - CalIn - E + CalibCalls div 2) div CalibCalls;
  if CalOut < 0 then
    CalOut := 0;
  if not WasActive then
    ProfDeactivate;
  CoreReset;
end;

end.
