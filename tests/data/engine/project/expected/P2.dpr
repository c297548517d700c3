program P2;
  uses
{$IFNDEF PROFILE}    A;{$ENDIF}
{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}
{$IFDEF PROFILE}    A ,Measlive ,Meascore;{$ENDIF}
begin
{$IFDEF PROFILE} Measlive.ProfOnlineOperation; {$ENDIF}
  Application.Run;
end.
