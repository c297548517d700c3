program stop;

{ Runs until a signal ends it: Loop calls Work again and again, sleeping
  a little each time, and says "ready" once Work has run 100 times. With
  "own" as its argument it handles SIGINT itself and ends on the next turn
  of the loop. }

{$mode delphi}

uses
  SysUtils, BaseUnix{$IFDEF PROFILE}, Measlive, Meascore{$ENDIF};

var
  Count: Integer = 0;
  Stopping: Boolean = False;

procedure OnInt(Sig: cint); cdecl;
begin
  Stopping := True;
end;

procedure Work;
begin
{$IFDEF PROFILE}Meascore.ProfIn(0); Try; {$ENDIF}
  Inc(Count);
  if Count = 100 then
  begin
    WriteLn('ready');
    Flush(Output);
  end;
{$IFDEF PROFILE}finally; Meascore.ProfOut(0); end; {$ENDIF}
end;

procedure Loop;
begin
{$IFDEF PROFILE}Meascore.ProfIn(1); Try; {$ENDIF}
  while not Stopping do
  begin
    Work;
    Sleep(1);
  end;
  WriteLn('stopped by its own handler');
{$IFDEF PROFILE}finally; Meascore.ProfOut(1); end; {$ENDIF}
end;

begin
  if ParamStr(1) = 'own' then
    fpSignal(SIGINT, SignalHandler(@OnInt));
  Loop;
end.
