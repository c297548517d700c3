program runtime_overhead;

{ Overhead and accuracy of the measurement runtime.

  1. Raw cost: cycles per call of an empty measured method, taken around a
     loop of calls and less the same loop over an empty method without the
     measuring statements; before any compensation.
  2. Compensation: what the runtime reports as the own time of the empty
     method, and of a method that only calls another one.
  3. Accuracy: a method that spins a given number of cycles, measured
     through the runtime, against the same spin timed directly around the
     call without measuring statements.
  Per-call figures are taken call by call from the runtime's counts.

  Build: ppc386 -Mdelphi -Rintel -dPROFILE -Fu<runtime> runtime_overhead.dpr }

uses
  SysUtils, Meascore;

{$O-}

const
  EmptyCalls = 200000;
  Samples = 5001;
  SpinCalls = 301;
  SpinCycles = 200000;

function Stamp: Int64; assembler;
asm
  DW 310FH
end;

procedure Plain;
begin
end;

procedure Empty;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure SpinDirect(Cycles: Int64);
var
  T0: Int64;
begin
  T0 := Stamp;
  while Stamp - T0 < Cycles do
    ;
end;

procedure Spin(Cycles: Int64);
var
  T0: Int64;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,1; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  T0 := Stamp;
  while Stamp - T0 < Cycles do
    ;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,1; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure Caller;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,2; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Empty;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,2; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

type
  TSamples = array of Int64;

function Median(A: TSamples): Int64;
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

function Mean(const A: TSamples): Double;
var
  I: Integer;
begin
  Result := 0;
  for I := 0 to High(A) do
    Result := Result + A[I];
  Result := Result / Length(A);
end;

{ Own time that the runtime books for one call of method Num. }
function OwnOfOneCall(Num: Integer; Call: TProcedure): Int64;
var
  Before: Int64;
begin
  Before := ProfMethodStat(Num).SelfSum;
  Call;
  Result := ProfMethodStat(Num).SelfSum - Before;
end;

procedure SpinOnce;
begin
  Spin(SpinCycles);
end;

var
  I: Integer;
  T0, TPlain, TEmpty: Int64;
  EmptyOwn, CallerOwn, Direct, Measured: TSamples;
  D, M: Double;
begin
  Plain;
  Empty;
  T0 := Stamp;
  for I := 1 to EmptyCalls do
    Plain;
  TPlain := Stamp - T0;
  T0 := Stamp;
  for I := 1 to EmptyCalls do
    Empty;
  TEmpty := Stamp - T0;

  SetLength(EmptyOwn, Samples);
  SetLength(CallerOwn, Samples);
  for I := 0 to Samples - 1 do
  begin
    EmptyOwn[I] := OwnOfOneCall(0, Empty);
    CallerOwn[I] := OwnOfOneCall(2, Caller);
  end;

  { Interleaved, so that both see the same machine; medians, so that a
    spin stretched by the scheduler does not count. }
  SetLength(Direct, SpinCalls);
  SetLength(Measured, SpinCalls);
  SpinDirect(SpinCycles);
  for I := 0 to SpinCalls - 1 do
  begin
    T0 := Stamp;
    SpinDirect(SpinCycles);
    Direct[I] := Stamp - T0;
    Measured[I] := OwnOfOneCall(1, SpinOnce);
  end;
  D := Median(Direct);
  M := Median(Measured);

  WriteLn('raw cost per measured call (cycles):            ', (TEmpty - TPlain) / EmptyCalls: 10: 1);
  WriteLn('calibrated residual, callee / caller (cycles):   ', CalSelf, ' / ', CalParent);
  WriteLn('empty method, own time per call, median / mean:  ', Median(EmptyOwn), ' / ', Mean(EmptyOwn): 0: 1);
  WriteLn('its caller, own time per call, median / mean:    ', Median(CallerOwn), ' / ', Mean(CallerOwn): 0: 1);
  WriteLn('spin of ', SpinCycles, ' cycles, timed directly (median):  ', D: 10: 0);
  WriteLn('spin of ', SpinCycles, ' cycles, measured by runtime (median): ', M: 10: 0);
  WriteLn('spin, error of the measurement:                  ', (M - D) * 100 / D: 10: 2, ' %');
end.
