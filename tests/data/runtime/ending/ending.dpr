program ending;

uses
{$IFNDEF PROFILE}  Deep;{$ENDIF}
{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}
{$IFDEF PROFILE}  Deep ,Measlive ,Meascore;{$ENDIF}

begin
  Outer(ParamStr(1));
  WriteLn('not reached');
end.
