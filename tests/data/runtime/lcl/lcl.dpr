program lcl;

uses
{$IFNDEF PROFILE}  Forms, Gui;{$ENDIF}
{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}
{$IFDEF PROFILE}  Forms, Gui ,Measlive ,Meascore;{$ENDIF}

begin
  Application.WaitCycles := Wait;
  Pump;
  PumpWithHandler;
  WriteLn('answer=', Ask);
end.
