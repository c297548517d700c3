unit Forms;

{ A small stand-in for a widget library's Forms unit, enough to build the
  runtime's Application wrappers: its "event loop" waits a given number of
  cycles and can run an event handler while it waits. }

{$mode delphi}{$asmmode intel}

interface

type
  TApplication = class
  public
    WaitCycles: Int64;
    OnIdle: procedure;
    procedure ProcessMessages;
    procedure HandleMessage;
    function MessageBox(Text, Caption: PChar; Flags: LongInt): Integer;
  end;

var
  Application: TApplication;

function Stamp: Int64;
procedure SpinCycles(Cycles: Int64);

implementation

function Stamp: Int64; assembler;
asm
  DW 310FH
end;

procedure SpinCycles(Cycles: Int64);
var
  T0: Int64;
begin
  T0 := Stamp;
  while Stamp - T0 < Cycles do
    ;
end;

procedure TApplication.ProcessMessages;
begin
  SpinCycles(WaitCycles);
  if Assigned(OnIdle) then
    OnIdle;
end;

procedure TApplication.HandleMessage;
begin
  SpinCycles(WaitCycles);
end;

function TApplication.MessageBox(Text, Caption: PChar; Flags: LongInt): Integer;
begin
  SpinCycles(WaitCycles);
  Result := Flags + 1;
end;

initialization
  Application := TApplication.Create;

finalization
  Application.Free;

end.
