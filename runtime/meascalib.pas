{ Meascalib: calibration of the runtime's own cost and of the CPU clock.

  Two small methods carry exactly the statements that instrumentation puts
  into every method; they run a few thousand times at start, with numbers
  from the reserved calibration range, so that the core keeps their raw
  spans instead of counting them. From these spans:
  - CalSelf: what an empty measured method shows as its own time;
  - CalParent: what one call of a measured method adds to its caller's own
    time beyond the callee's span.
  The core subtracts both per call. The median is used, so that an
  interrupt during calibration does not inflate the figures.

  The clock frequency is the count of time-stamp cycles over the whole run
  divided by the run's duration on the monotonic clock. }
unit Meascalib;

{$mode delphi}{$IFDEF CPUI386}{$asmmode intel}{$ENDIF}

interface

{ Measures CalSelf and CalParent; the core must be started. }
procedure Calibrate;
{ Remembers the time-stamp counter and the clock at program start. }
procedure StartClock;
{ The CPU clock in MHz over the time since StartClock (at least 100 ms). }
function MeasuredMHz: Integer;

const
  CalibSamples = 2001;

implementation

uses SysUtils, Linux, UnixType, Meascore;

var
  StartStamp: Int64;
  StartNanos: Int64;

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
  Nanos := MonotonicNanos - StartNanos;
  if Nanos < 100000000 then
  begin
    Sleep((100000000 - Nanos) div 1000000 + 1);
    Nanos := MonotonicNanos - StartNanos;
  end;
  Stamp := ReadStamp - StartStamp;
  Result := Round(Stamp * 1000.0 / Nanos);
end;

{ The calibration methods: the statements are those instrumentation inserts
  into a method without Self, with numbers CalibBase and CalibBase + 1. }
{$IFDEF CPUI386}
procedure CalEmpty;
begin
asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,65500; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end;
finally; asm DW 310FH; mov ecx,65500; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end;
end;

procedure CalOuter;
begin
asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,65501; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end;
  CalEmpty;
finally; asm DW 310FH; mov ecx,65501; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end;
end;
{$ELSE}
procedure CalEmpty;
begin
Meascore.ProfIn(65500); Try;
finally; Meascore.ProfOut(65500); end;
end;

procedure CalOuter;
begin
Meascore.ProfIn(65501); Try;
  CalEmpty;
finally; Meascore.ProfOut(65501); end;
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
  Own, WithCall: TSamples;
  I: Integer;
  S, P: Int64;
begin
  CalSelf := 0;
  CalParent := 0;
  SetLength(Own, CalibSamples);
  SetLength(WithCall, CalibSamples);
  for I := 0 to 99 do
    CalOuter;   { warm caches and branch predictors }
  for I := 0 to CalibSamples - 1 do
  begin
    CalEmpty;
    Own[I] := CalibSpan[0];
    CalOuter;
    WithCall[I] := CalibSpan[1] - CalibChildRaw[1];
  end;
  S := Median(Own);
  P := Median(WithCall) - S;
  if S < 0 then
    S := 0;
  if P < 0 then
    P := 0;
  CalSelf := S;
  CalParent := P;
end;

end.
