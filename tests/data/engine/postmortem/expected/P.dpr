program P;
uses
  QForms,
  Unit1 in 'Unit1.pas' {Form1};
begin
  Application.Run;
end.
