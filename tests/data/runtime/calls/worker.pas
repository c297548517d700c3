unit Worker;

{ Hand-instrumented unit: every measured routine carries the entry and exit
  statements of instrumentation, numbered as in proflst.asc. }

interface

{$IFNDEF PROFILE}uses SysUtils;{$ENDIF}
{$IFDEF PROFILE}uses SysUtils ,Meascore;{$ENDIF}
{$IFDEF PROFILE} {$O-} {$ENDIF }

type
  TCounter = class
    Count: Integer;
    procedure Tick;
    procedure Run(Times: Integer);
  end;

var
  Total: Integer;
  InitDone: Boolean;

function Stamp: Int64;
procedure Spin(Cycles: Int64);
function Fib(N: Integer): Integer;
procedure Never;
function AsmAdd(A, B: Integer): Integer;
procedure Raiser;
function EarlyExit(N: Integer): Integer;
procedure Blocky;
procedure UsesAsmEarly;

implementation

{ Not measured: the time-stamp counter for Spin. }
function Stamp: Int64; assembler;
asm
  DW 310FH
end;

procedure TCounter.Tick;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; mov eax,self; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Inc(Count);
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure TCounter.Run(Times: Integer);

  procedure Inner;
  begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,1; mov eax,self; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
    Tick;
    Tick;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,1; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
  end;

var
  I: Integer;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,2; mov eax,self; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  for I := 1 to Times do
    Inner;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,2; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure Spin(Cycles: Int64);
var
  T0: Int64;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,3; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  T0 := Stamp;
  while Stamp - T0 < Cycles do
    ;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,3; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

function Fib(N: Integer): Integer;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,4; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  if N < 2 then
    Result := N
  else
    Result := Fib(N - 1) + Fib(N - 2);
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,4; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure Never;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,5; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  WriteLn('never');
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,5; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

function AsmAdd(A, B: Integer): Integer; assembler;
asm
{$IFDEF PROFILE}pushad; DW 310FH; call ProfStop; mov edx,6 or $10000; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; popad;{$ENDIF}
  add eax, edx
{$IFDEF PROFILE}pushad; DW 310FH; mov ecx,6 or $10000; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; popad; {$ENDIF}
end;

procedure Raiser;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,7; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  raise Exception.Create('expected');
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,7; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

function EarlyExit(N: Integer): Integer;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,8; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  if N mod 2 = 0 then
    Exit(N);
  Result := 2 * N;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,8; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure Blocky;
var
  I, S: Integer;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,9; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  S := 0;
  //PROFILE-BEGIN:Loop1
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,10; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  for I := 1 to 1000 do
    S := S + I;
  //PROFILE-END
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,10; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
  Total := S;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,9; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

{ Returns before its exit statement: the runtime closes its activation
  when the caller leaves. }
procedure AsmEarly; assembler; nostackframe;
asm
{$IFDEF PROFILE}pushad; DW 310FH; call ProfStop; mov edx,13 or $10000; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; popad;{$ENDIF}
  ret
{$IFDEF PROFILE}pushad; DW 310FH; mov ecx,13 or $10000; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; popad; {$ENDIF}
end;

procedure UsesAsmEarly;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,14; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  AsmEarly;
  AsmEarly;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,14; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

initialization
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,11; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  InitDone := True;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,11; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
finalization
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,12; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  InitDone := False;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,12; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end.
