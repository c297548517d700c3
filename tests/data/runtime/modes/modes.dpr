program modes;

uses
{$IFNDEF PROFILE}  Steps;{$ENDIF}
{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}
{$IFDEF PROFILE}  Steps ,Measlive ,Meascore;{$ENDIF}

begin
  Before;
  Trigger;
  After;
  {$IFDEF PROFILE}Meascore.ProfActivate;{$ENDIF}
  Between;
  {$IFDEF PROFILE}Meascore.ProfDeactivate;{$ENDIF}
  Late;
  WriteLn('done=', Done);
end.
