program Project1;

uses
  QForms,
{$IFNDEF PROFILE}  Unit1 in 'Unit1.pas' {Form1};{$ENDIF}
{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}
{$IFDEF PROFILE}  Unit1 in 'Unit1.pas' {Form1} ,Measlive ,Meascore;{$ENDIF}

{$R *.res}

begin
  Application.Initialize;
  Application.CreateForm(TForm1, Form1);
{$IFDEF PROFILE} Measlive.ProfOnlineOperation; {$ENDIF}
  Application.Run;
end.
