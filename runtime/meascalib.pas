{ Meascalib: calibration of the probe's cost and of the CPU clock.

  Two small methods carry exactly the statements that instrumentation puts
  into every method (the kylix form on 32-bit x86, the portable form
  elsewhere) and run a thousand times at start, numbered past the method
  list, through the same path in the core as every measured call: counts,
  the method's slot and, with the call graph on, its node. The outer one
  calls the inner one 16 times in a loop, so that the calls are measured
  back to back, as in a program's loops, and not one by one; the inner one
  does some 20 cycles of dependent work, as a small routine does, and the
  same loop runs over the same work without the statements. The readings
  of the time-stamp counter do not wait for the instructions before them,
  and how much the probe costs, and how much of it falls on each side of a
  reading, depends on the work around it: an empty body would let the
  probe's instructions overlap each other and show less than real calls
  cost. With the per-call constants at zero, per call:
  - the inner method's span less the plain call's time is the cost of the
    probe between its entry and exit reading: CalIn;
  - the outer method's span (less its own CalIn) is 16 whole calls, each
    the inner span plus the rest of the probe (the call, the runtime's
    work outside the readings, the try/finally frame): CalOut.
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
{ The CPU clock in MHz over the time since StartClock (at least 10 ms). }
function MeasuredMHz: Integer;

const
  CalibSamples = 1001;
  { Calls of the empty method per sample. }
  CalibCalls = 16;

implementation

uses SysUtils, Meascore;

var
  StartStamp: Int64;
  StartNanos: Int64;
  { Numbers of the two calibration methods: the first ones past the list. }
  CalEmptyNum, CalOuterNum: LongInt;

{ A reading of the time-stamp counter and one of the monotonic clock that
  belong together: of three tries, the one with the clock reading closest
  between two stamps, so that an interrupt between the two readings does
  not skew the rate over a short run. }
procedure ReadClocks(out Stamp, Nanos: Int64);
var
  I: Integer;
  A, B, N, Best: Int64;
begin
  Best := High(Int64);
  Stamp := 0;
  Nanos := 0;
  for I := 1 to 3 do
  begin
    A := ReadStamp;
    N := MonotonicNanos;
    B := ReadStamp;
    if B - A < Best then
    begin
      Best := B - A;
      Stamp := A + (B - A) div 2;
      Nanos := N;
    end;
  end;
end;

procedure StartClock;
begin
  ReadClocks(StartStamp, StartNanos);
end;

{ The run header's MHz is a whole number: over 10 ms, readings paired
  within a microsecond put it within a part in ten thousand, under half a
  MHz below 5 GHz, so a shorter program waits no longer than that at its
  end. }
function MeasuredMHz: Integer;
const
  MinNanos = 10000000;
var
  Nanos, Stamp: Int64;
begin
  {$IF not (DEFINED(CPUI386) or DEFINED(CPUX86_64))}
  Exit(1000);
  {$ENDIF}
  if MonotonicNanos - StartNanos < MinNanos then
    Sleep((MinNanos - (MonotonicNanos - StartNanos)) div 1000000 + 1);
  ReadClocks(Stamp, Nanos);
  Result := Round((Stamp - StartStamp) * 1000.0 / (Nanos - StartNanos));
end;

var
  CalSink: LongWord;

{ The body of the calibration methods: a chain of dependent multiplies,
  some 20 cycles, as a small routine's work. }
function CalBody(X: LongWord): LongWord; inline;
begin
  Result := (X xor (X shr 15)) * 2246822519;
  Result := (Result xor (Result shr 13)) * 3266489917;
  Result := (Result xor (Result shr 16)) * 668265263;
end;

function PlainWork(X: LongWord): LongWord;
begin
  Result := CalBody(X);
end;

procedure PlainOuter;
var
  I: Integer;
  X: LongWord;
begin
  X := CalSink;
  for I := 1 to CalibCalls do
    X := PlainWork(X);
  CalSink := X;
end;

{$IFDEF CPUI386}
function CalWork(X: LongWord): LongWord;
begin
asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,CalEmptyNum; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end;
  Result := CalBody(X);
finally; asm DW 310FH; mov ecx,CalEmptyNum; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end;
end;

procedure CalOuter;
var
  I: Integer;
  X: LongWord;
begin
asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,CalOuterNum; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end;
  X := CalSink;
  for I := 1 to CalibCalls do
    X := CalWork(X);
  CalSink := X;
finally; asm DW 310FH; mov ecx,CalOuterNum; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end;
end;
{$ELSE}
function CalWork(X: LongWord): LongWord;
begin
Meascore.ProfIn(CalEmptyNum); Try;
  Result := CalBody(X);
finally; Meascore.ProfOut(CalEmptyNum); end;
end;

procedure CalOuter;
var
  I: Integer;
  X: LongWord;
begin
Meascore.ProfIn(CalOuterNum); Try;
  X := CalSink;
  for I := 1 to CalibCalls do
    X := CalWork(X);
  CalSink := X;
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

{ Clock readings per nanosecond over the time since StartClock (at least
  2 ms), for taking run-queue waits out (RUNQUEUE); the gap after which
  they are looked up is 200 us. }
procedure MeasureRate;
var
  Nanos, Stamp: Int64;
begin
  {$IF DEFINED(CPUI386) or DEFINED(CPUX86_64)}
  repeat
  until MonotonicNanos - StartNanos >= 2000000;
  ReadClocks(Stamp, Nanos);
  StampsPerNano := (Stamp - StartStamp) / (Nanos - StartNanos);
  {$ELSE}
  StampsPerNano := 1;
  {$ENDIF}
  if ProfSettings.RunQueue then
    WaitGap := Round(200000 * StampsPerNano);
end;

procedure Calibrate;
var
  Inner, Outer, Plain: TSamples;
  I: Integer;
  Before, BeforeOuter, T0, B, W: Int64;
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
  CalSink := 1;
  SetLength(Inner, CalibSamples);
  SetLength(Outer, CalibSamples);
  SetLength(Plain, CalibSamples);
  for I := 0 to 199 do
  begin
    CalOuter;   { warm caches and branch predictors }
    PlainOuter;
  end;
  for I := 0 to CalibSamples - 1 do
  begin
    T0 := ReadStamp;
    PlainOuter;
    Plain[I] := ReadStamp - T0;
    Before := ProfMethodStat(CalEmptyNum).TotalSum;
    BeforeOuter := ProfMethodStat(CalOuterNum).TotalSum;
    CalOuter;
    Inner[I] := ProfMethodStat(CalEmptyNum).TotalSum - Before;
    Outer[I] := ProfMethodStat(CalOuterNum).TotalSum - BeforeOuter;
  end;
  { per call: the plain call with its body, the measured body's span }
  B := Median(Plain);
  W := Median(Inner);
  CalIn := (W - B + CalibCalls div 2) div CalibCalls;
  if CalIn < 0 then
    CalIn := 0;
  CalOut := (Median(Outer) - CalIn - W + CalibCalls div 2) div CalibCalls;
  if CalOut < 0 then
    CalOut := 0;
  if not WasActive then
    ProfDeactivate;
  CoreReset;
  MeasureRate;
end;

end.
