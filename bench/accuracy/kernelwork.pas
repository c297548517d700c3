{ The routines of the accuracy kernels, measured by hand-written portable
  statements (the lines that "tickmeter profile --statements portable"
  inserts). Every kernel is one routine whose time including its callees
  the program takes itself; the numbers are those of proflst.asc. }
unit KernelWork;

{$mode delphi}
{$IFDEF PROFILE}{$modeswitch exceptions}{$ENDIF}

interface

uses
  SysUtils, Classes{$IFDEF PROFILE}, Meascore{$ENDIF};

var
  { Results are summed here so that no work can be left out. }
  Sink: Int64;
  { Instrumented calls made by the kernel that ran last, itself included. }
  CallCount: Int64;

procedure TinyKernel;
procedure ShortestKernel;
procedure MediumKernel;
procedure FlatKernel;
procedure ChainKernel;
procedure FibKernel;
procedure ExceptKernel;
procedure ObjectKernel;
procedure ThreadKernel;

{ Time and instrumented calls of the two worker threads' kernels. }
var
  ThreadNanos: array[0..1] of Int64;
  ThreadCalls: array[0..1] of Int64;

implementation

uses
  BenchClock;

{ A small hash: a chain of four multiply-and-shift steps, some 20 cycles. }
function Tiny(X: LongInt): LongInt;
var
  H: LongWord;
begin
{$IFDEF PROFILE}Meascore.ProfIn(0); Try; {$ENDIF}
  H := LongWord(X) * 2654435761;
  H := (H xor (H shr 15)) * 2246822519;
  H := (H xor (H shr 13)) * 3266489917;
  H := (H xor (H shr 16)) * 668265263;
  Result := LongInt(H shr 8);
{$IFDEF PROFILE}finally; Meascore.ProfOut(0); end; {$ENDIF}
end;

{ Shorter than the probe: two instructions. A known limit of the
  measurement, listed apart. }
function Shortest(X: LongInt): LongInt;
begin
{$IFDEF PROFILE}Meascore.ProfIn(26); Try; {$ENDIF}
  Result := (X xor (X shr 3)) + 1;
{$IFDEF PROFILE}finally; Meascore.ProfOut(26); end; {$ENDIF}
end;

procedure ShortestKernel;
var
  I: LongInt;
  S: Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(27); Try; {$ENDIF}
  S := 0;
  for I := 1 to 10000000 do
    S := S + Shortest(I);
  Sink := Sink + S;
  CallCount := 10000001;
{$IFDEF PROFILE}finally; Meascore.ProfOut(27); end; {$ENDIF}
end;

procedure TinyKernel;
var
  I: LongInt;
  S: Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(1); Try; {$ENDIF}
  S := 0;
  for I := 1 to 10000000 do
    S := S + Tiny(LongInt(S) xor I);
  Sink := Sink + S;
  CallCount := 10000001;
{$IFDEF PROFILE}finally; Meascore.ProfOut(1); end; {$ENDIF}
end;

function Medium(X: LongInt): Int64;
var
  I: LongInt;
  A, B: Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(2); Try; {$ENDIF}
  A := X;
  B := 1;
  for I := 1 to 400 do
  begin
    A := (A * 1103515245 + 12345) and $7FFFFFFF;
    B := B + A shr 7;
  end;
  Result := B;
{$IFDEF PROFILE}finally; Meascore.ProfOut(2); end; {$ENDIF}
end;

procedure MediumKernel;
var
  I: LongInt;
  S: Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(3); Try; {$ENDIF}
  S := 0;
  for I := 1 to 80000 do
    S := S + Medium(I);
  Sink := Sink + S;
  CallCount := 80001;
{$IFDEF PROFILE}finally; Meascore.ProfOut(3); end; {$ENDIF}
end;

procedure FlatKernel;
var
  I: LongInt;
  A, B: Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(4); Try; {$ENDIF}
  A := 7;
  B := 0;
  for I := 1 to 30000000 do
  begin
    A := (A * 6364136223846793005 + 1442695040888963407);
    B := B xor (A shr 33);
  end;
  Sink := Sink + B;
  CallCount := 1;
{$IFDEF PROFILE}finally; Meascore.ProfOut(4); end; {$ENDIF}
end;

{ A chain of six routines, each with a little work of its own. }
function Work(X: Int64; N: LongInt): Int64; inline;
var
  I: LongInt;
begin
  Result := X;
  for I := 1 to N do
    Result := (Result * 31 + I) and $FFFFFFFFFF;
end;

function Chain6(X: Int64): Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(10); Try; {$ENDIF}
  Result := Work(X, 40);
{$IFDEF PROFILE}finally; Meascore.ProfOut(10); end; {$ENDIF}
end;

function Chain5(X: Int64): Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(9); Try; {$ENDIF}
  Result := Chain6(Work(X, 15));
{$IFDEF PROFILE}finally; Meascore.ProfOut(9); end; {$ENDIF}
end;

function Chain4(X: Int64): Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(8); Try; {$ENDIF}
  Result := Chain5(Work(X, 15));
{$IFDEF PROFILE}finally; Meascore.ProfOut(8); end; {$ENDIF}
end;

function Chain3(X: Int64): Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(7); Try; {$ENDIF}
  Result := Chain4(Work(X, 15));
{$IFDEF PROFILE}finally; Meascore.ProfOut(7); end; {$ENDIF}
end;

function Chain2(X: Int64): Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(6); Try; {$ENDIF}
  Result := Chain3(Work(X, 15));
{$IFDEF PROFILE}finally; Meascore.ProfOut(6); end; {$ENDIF}
end;

function Chain1(X: Int64): Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(5); Try; {$ENDIF}
  Result := Chain2(Work(X, 15));
{$IFDEF PROFILE}finally; Meascore.ProfOut(5); end; {$ENDIF}
end;

procedure ChainKernel;
var
  I: LongInt;
  S: Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(11); Try; {$ENDIF}
  S := 0;
  for I := 1 to 300000 do
    S := S + Chain1(I);
  Sink := Sink + S;
  CallCount := 6 * 300000 + 1;
{$IFDEF PROFILE}finally; Meascore.ProfOut(11); end; {$ENDIF}
end;

var
  FibCalls: Int64;

function Fib(N: LongInt): Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(12); Try; {$ENDIF}
  Inc(FibCalls);
  if N < 2 then
    Result := N
  else
    Result := Fib(N - 1) + Fib(N - 2);
{$IFDEF PROFILE}finally; Meascore.ProfOut(12); end; {$ENDIF}
end;

procedure FibKernel;
begin
{$IFDEF PROFILE}Meascore.ProfIn(13); Try; {$ENDIF}
  FibCalls := 0;
  Sink := Sink + Fib(33);
  CallCount := FibCalls + 1;
{$IFDEF PROFILE}finally; Meascore.ProfOut(13); end; {$ENDIF}
end;

type
  EKernel = class(Exception);

procedure Level3(X: LongInt);
begin
{$IFDEF PROFILE}Meascore.ProfIn(16); Try; {$ENDIF}
  Sink := Sink + Work(X, 300);
  if X and 1 = 0 then
    raise EKernel.Create('even');
{$IFDEF PROFILE}finally; Meascore.ProfOut(16); end; {$ENDIF}
end;

procedure Level2(X: LongInt);
begin
{$IFDEF PROFILE}Meascore.ProfIn(15); Try; {$ENDIF}
  Sink := Sink + Work(X, 300);
  Level3(X);
  Sink := Sink + 1;
{$IFDEF PROFILE}finally; Meascore.ProfOut(15); end; {$ENDIF}
end;

procedure Level1(X: LongInt);
begin
{$IFDEF PROFILE}Meascore.ProfIn(14); Try; {$ENDIF}
  Sink := Sink + Work(X, 300);
  Level2(X);
{$IFDEF PROFILE}finally; Meascore.ProfOut(14); end; {$ENDIF}
end;

procedure ExceptKernel;
var
  I: LongInt;
begin
{$IFDEF PROFILE}Meascore.ProfIn(17); Try; {$ENDIF}
  for I := 1 to 40000 do
    try
      Level1(I);
    except
      on EKernel do
        Sink := Sink + 2;
    end;
  CallCount := 3 * 40000 + 1;
{$IFDEF PROFILE}finally; Meascore.ProfOut(17); end; {$ENDIF}
end;

type
  TShape = class
    Size: Double;
    function Area: Double; virtual;
  end;

  TSquare = class(TShape)
    function Area: Double; override;
  end;

  TCircle = class(TShape)
    function Area: Double; override;
  end;

function TShape.Area: Double;
begin
{$IFDEF PROFILE}Meascore.ProfIn(18); Try; {$ENDIF}
  Result := 0;
{$IFDEF PROFILE}finally; Meascore.ProfOut(18); end; {$ENDIF}
end;

function TSquare.Area: Double;
begin
{$IFDEF PROFILE}Meascore.ProfIn(19); Try; {$ENDIF}
  Result := Size * Size + inherited Area;
{$IFDEF PROFILE}finally; Meascore.ProfOut(19); end; {$ENDIF}
end;

function TCircle.Area: Double;
var
  I: LongInt;
begin
{$IFDEF PROFILE}Meascore.ProfIn(20); Try; {$ENDIF}
  Result := 0;
  for I := 1 to 20 do
    Result := Result + Size * Size * 3.14159 / I;
{$IFDEF PROFILE}finally; Meascore.ProfOut(20); end; {$ENDIF}
end;

procedure ObjectKernel;
var
  Shapes: array[0..63] of TShape;
  I, R: LongInt;
  S: Double;
begin
{$IFDEF PROFILE}Meascore.ProfIn(21); Try; {$ENDIF}
  for I := 0 to High(Shapes) do
  begin
    if I mod 3 = 0 then
      Shapes[I] := TCircle.Create
    else
      Shapes[I] := TSquare.Create;
    Shapes[I].Size := I / 7;
  end;
  S := 0;
  for R := 1 to 20000 do
    for I := 0 to High(Shapes) do
      S := S + Shapes[I].Area;
  for I := 0 to High(Shapes) do
    Shapes[I].Free;
  Sink := Sink + Round(S) and $FFFF;
  { every third shape is a circle; squares call the inherited Area too }
  CallCount := 20000 * (22 + 2 * 42) + 1;
{$IFDEF PROFILE}finally; Meascore.ProfOut(21); end; {$ENDIF}
end;

procedure ThreadWorkA;
var
  I: LongInt;
  S: Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(22); Try; {$ENDIF}
  S := 0;
  for I := 1 to 60000 do
    S := S + Medium(I);
  InterlockedExchangeAdd64(Sink, S);
{$IFDEF PROFILE}finally; Meascore.ProfOut(22); end; {$ENDIF}
end;

procedure ThreadWorkB;
var
  I: LongInt;
  S: Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(23); Try; {$ENDIF}
  S := 0;
  for I := 1 to 1000000 do
    S := S + Tiny(LongInt(S) xor I) + Work(I, 20);
  InterlockedExchangeAdd64(Sink, S);
{$IFDEF PROFILE}finally; Meascore.ProfOut(23); end; {$ENDIF}
end;

type
  TWorker = class(TThread)
    Which: Integer;
    procedure Execute; override;
  end;

procedure TWorker.Execute;
var
  T0: Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(24); Try; {$ENDIF}
  T0 := ActiveNanos;
  if Which = 0 then
  begin
    ThreadWorkA;
    ThreadCalls[0] := 60001;
  end
  else
  begin
    ThreadWorkB;
    ThreadCalls[1] := 1000001;
  end;
  ThreadNanos[Which] := ActiveNanos - T0;
{$IFDEF PROFILE}finally; Meascore.ProfOut(24); end; {$ENDIF}
end;

procedure ThreadKernel;
var
  W: array[0..1] of TWorker;
  I: Integer;
begin
{$IFDEF PROFILE}Meascore.ProfIn(25); Try; {$ENDIF}
  for I := 0 to 1 do
  begin
    W[I] := TWorker.Create(True);
    W[I].Which := I;
    W[I].Start;
  end;
  for I := 0 to 1 do
  begin
    W[I].WaitFor;
    W[I].Free;
  end;
  CallCount := 3 + ThreadCalls[0] + ThreadCalls[1];
{$IFDEF PROFILE}finally; Meascore.ProfOut(25); end; {$ENDIF}
end;

end.
