program P;
uses
  QForms,
{$IFNDEF PROFILE}  Unit1 in 'Unit1.pas' {Form1};{$ENDIF}
{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}
{$IFDEF PROFILE}  Unit1 in 'Unit1.pas' {Form1} ,Measlive ,Meascore;{$ENDIF}
begin
{$IFDEF PROFILE} Measlive.ProfOnlineOperation; {$ENDIF}
  Application.Run;
end.
