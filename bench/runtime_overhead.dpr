program runtime_overhead;

{ Cost of the measurement runtime per instrumented call.

  The tiny-routine kernel: a loop of calls of a routine that does almost
  nothing, once without and once with the measuring statements, in the
  same run, alternating, in many short blocks. The cost per call (entry +
  exit) is (measured loop - plain loop) / calls, in time-stamp cycles; the
  median over the blocks is printed. Blocks are short (a fraction of a
  millisecond) so that most of them run without the thread being
  preempted: on a shared machine a long loop takes the other programs' time
  too. Then what the runtime reports for the measured loop and routine
  against their true time (the plain loop's).

  Portable statements everywhere, kylix statements on 32-bit x86 when built
  with -dKYLIX. Build: fpc -O2 -Mdelphi -dPROFILE -Fu<runtime> runtime_overhead.dpr }

{$mode delphi}
{$IF DEFINED(CPUI386) or DEFINED(CPUX86_64)}{$asmmode intel}{$ENDIF}

uses
  SysUtils, Meascore;

const
  Calls = 4096;
  Repeats = 801;

function Stamp: Int64;
begin
  Result := ReadStamp;
end;

function TinyPlain(X: LongInt): LongInt;
begin
  Result := (X xor (X shr 3)) + 1;
end;

function Tiny(X: LongInt): LongInt;
begin
{$IFDEF KYLIX}
asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end;
{$ELSE}
Meascore.ProfIn(0); Try;
{$ENDIF}
  Result := (X xor (X shr 3)) + 1;
{$IFDEF KYLIX}
finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end;
{$ELSE}
finally; Meascore.ProfOut(0); end;
{$ENDIF}
end;

function LoopPlain: Int64;
var
  I: LongInt;
begin
  Result := 0;
  for I := 1 to Calls do
    Result := Result + TinyPlain(I);
end;

function Loop: Int64;
var
  I: LongInt;
begin
{$IFDEF KYLIX}
asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,1; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end;
{$ELSE}
Meascore.ProfIn(1); Try;
{$ENDIF}
  Result := 0;
  for I := 1 to Calls do
    Result := Result + Tiny(I);
{$IFDEF KYLIX}
finally; asm DW 310FH; mov ecx,1; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end;
{$ELSE}
finally; Meascore.ProfOut(1); end;
{$ENDIF}
end;

type
  TSamples = array of Double;

function Median(A: TSamples): Double;
var
  I, J: Integer;
  V: Double;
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

var
  R: Integer;
  T0, TPlain, TMeasured, Sink: Int64;
  PerCall, PlainPerCall, LoopOwn, TinyOwn, LoopTotal: TSamples;
  Before, After: TMethodStat;
  BeforeTiny, AfterTiny: TMethodStat;
begin
  Sink := 0;
  for R := 1 to 50 do
    Sink := Sink + LoopPlain + Loop;
  SetLength(PerCall, Repeats);
  SetLength(PlainPerCall, Repeats);
  SetLength(LoopOwn, Repeats);
  SetLength(TinyOwn, Repeats);
  SetLength(LoopTotal, Repeats);
  for R := 0 to Repeats - 1 do
  begin
    T0 := Stamp;
    Sink := Sink + LoopPlain;
    TPlain := Stamp - T0;
    Before := ProfMethodStat(1);
    BeforeTiny := ProfMethodStat(0);
    T0 := Stamp;
    Sink := Sink + Loop;
    TMeasured := Stamp - T0;
    After := ProfMethodStat(1);
    AfterTiny := ProfMethodStat(0);
    PerCall[R] := (TMeasured - TPlain) / Calls;
    PlainPerCall[R] := TPlain / Calls;
    LoopTotal[R] := (After.TotalSum - Before.TotalSum) / Calls;
    LoopOwn[R] := (After.SelfSum - Before.SelfSum) / Calls;
    TinyOwn[R] := (AfterTiny.SelfSum - BeforeTiny.SelfSum) / Calls;
  end;
  WriteLn('cost per measured call, entry + exit (cycles):  ', Median(PerCall): 8: 1);
  WriteLn('plain loop per call, the true time (cycles):    ', Median(PlainPerCall): 8: 1);
  WriteLn('reported loop with callees per call (cycles):   ', Median(LoopTotal): 8: 1);
  WriteLn('reported own time of Tiny per call (cycles):    ', Median(TinyOwn): 8: 1);
  WriteLn('reported own time of the loop per call (cycles):', Median(LoopOwn): 8: 1);
  if Sink = 42 then
    WriteLn;
end.
