program demo;

uses
  QForms,
  Main in 'Main.pas' {Form1},
  Util in 'units/util.pas';

{$R *.res}

begin
  Application.Initialize;
  Application.CreateForm(TForm1, Form1);
  Application.Run;
end.
