unit kindsfpc;
{$mode fpc}
{$I kindscfg.inc}

interface

function FpcKinds: string;

implementation

uses
  SysUtils;

type
  PCounter = ^TCounter;
  TCounter = object
    Count: Longint;
    constructor Init;
    procedure Add(N: Longint); virtual;
    destructor Done; virtual;
  end;

constructor TCounter.Init;
begin
  Count := 0;
end;

procedure TCounter.Add(N: Longint);
begin
  Count := Count + N;
end;

destructor TCounter.Done;
begin
end;

function Outer(N: Longint): Longint;
var
  Total: Longint;

  procedure Middle(K: Longint);

    procedure Inner;
    begin
      Total := Total + K;
      if K > 2 then
        Exit;
      Total := Total + 1;
    end;

  begin
    Inner;
  end;

var
  I: Longint;
begin
  Total := 0;
  for I := 1 to N do
    Middle(I);
  Outer := Total;
end;

function Twice(N: Longint): Longint; inline;
begin
  Twice := 2 * N;
end;

function Checked(N: Longint): Longint;
begin
  if N < 0 then
  begin
    Checked := 0;
    Exit;
  end;
  Checked := N;
end;

{$IFDEF KINDS_EXTRA}
function Extra: Longint;
begin
  Extra := 7;
end;
{$ELSE}
function Extra: Longint;
begin
  Extra := -7 div 0;
end;
{$ENDIF}

function FpcKinds: string;
var
  C: TCounter;
begin
  C.Init;
  C.Add(Outer(4));
  C.Add(Twice(3) + Checked(-1) + Checked(5) + Extra);
  FpcKinds := IntToStr(C.Count);
  C.Done;
end;

end.
