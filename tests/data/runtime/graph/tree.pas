unit Tree;

{ Hand-instrumented with the portable statements, numbered as in
  proflst.asc. The calls form a known tree (see graph.dpr). The worker
  thread runs beside the main thread on a node of its own, and every
  addition to Result is atomic, so that the printed result is the same in
  every run, with and without PROFILE. }

{$mode delphi}
{$IFDEF PROFILE}{$modeswitch exceptions}{$ENDIF}

interface

uses
  SysUtils, Classes{$IFDEF PROFILE}, Meascore{$ENDIF};

type
  TNode = class
    Leaves: Integer;
    procedure Leaf;
    procedure A;
  end;

procedure Top;

var
  Result: Int64;

implementation

type
  TWorker = class(TThread)
    procedure Execute; override;
  end;

var
  Shared: TNode;
  Own: TNode;    { the worker thread's }

procedure TNode.Leaf;
var
  I: Integer;
  Sum: Int64;
begin
{$IFDEF PROFILE}Meascore.ProfIn(0); Try; {$ENDIF}
  Sum := 0;
  for I := 1 to 2000 do
    Inc(Sum, I xor Leaves);
  InterlockedExchangeAdd64(Tree.Result, Sum);
  Inc(Leaves);
{$IFDEF PROFILE}finally; Meascore.ProfOut(0); end; {$ENDIF}
end;

procedure TNode.A;

  procedure Twice;
  begin
{$IFDEF PROFILE}Meascore.ProfIn(1); Try; {$ENDIF}
    Leaf;
    Leaf;
{$IFDEF PROFILE}finally; Meascore.ProfOut(1); end; {$ENDIF}
  end;

begin
{$IFDEF PROFILE}Meascore.ProfIn(2); Try; {$ENDIF}
  Leaf;
  Twice;
{$IFDEF PROFILE}finally; Meascore.ProfOut(2); end; {$ENDIF}
end;

procedure B(N: TNode);
begin
{$IFDEF PROFILE}Meascore.ProfIn(3); Try; {$ENDIF}
  if N.Leaves > 0 then
  begin
    N.Leaf;
    Exit;
  end;
  N.A;
{$IFDEF PROFILE}finally; Meascore.ProfOut(3); end; {$ENDIF}
end;

function Fib(N: Integer): Integer;
begin
{$IFDEF PROFILE}Meascore.ProfIn(4); Try; {$ENDIF}
  if N < 2 then
    Result := N
  else
    Result := Fib(N - 1) + Fib(N - 2);
{$IFDEF PROFILE}finally; Meascore.ProfOut(4); end; {$ENDIF}
end;

procedure Thrower(N: TNode);
begin
{$IFDEF PROFILE}Meascore.ProfIn(5); Try; {$ENDIF}
  N.Leaf;
  raise EConvertError.Create('thrown');
{$IFDEF PROFILE}finally; Meascore.ProfOut(5); end; {$ENDIF}
end;

procedure Catcher(N: TNode);
var
  I: Integer;
begin
{$IFDEF PROFILE}Meascore.ProfIn(6); Try; {$ENDIF}
  for I := 1 to 3 do
    try
      Thrower(N);
    except
      on EConvertError do
        InterlockedIncrement64(Tree.Result);
    end;
{$IFDEF PROFILE}finally; Meascore.ProfOut(6); end; {$ENDIF}
end;

procedure Work;
begin
{$IFDEF PROFILE}Meascore.ProfIn(7); Try; {$ENDIF}
  Own.Leaf;
  Own.Leaf;
{$IFDEF PROFILE}finally; Meascore.ProfOut(7); end; {$ENDIF}
end;

procedure TWorker.Execute;
begin
{$IFDEF PROFILE}Meascore.ProfIn(8); Try; {$ENDIF}
  Work;
{$IFDEF PROFILE}finally; Meascore.ProfOut(8); end; {$ENDIF}
end;

procedure Top;
var
  W: TWorker;
begin
{$IFDEF PROFILE}Meascore.ProfIn(9); Try; {$ENDIF}
  W := TWorker.Create(False);
  Shared.A;
  Shared.A;
  B(Shared);
  InterlockedExchangeAdd64(Tree.Result, Fib(4));
  Catcher(Shared);
  W.WaitFor;
  W.Free;
{$IFDEF PROFILE}finally; Meascore.ProfOut(9); end; {$ENDIF}
end;

initialization
  Shared := TNode.Create;
  Own := TNode.Create;
finalization
  Own.Free;
  Shared.Free;
end.
