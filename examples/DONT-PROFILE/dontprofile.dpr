program DontProfile;

{ Tickmeter example: the same program as PROFILE-ME, not to be profiled.

  It times its own steps by hand and prints the runtimes, to compare with
  the runtimes that Tickmeter measures in the PROFILE-ME copy. Run it with
  --quick for a small amount of work. }

uses
  SysUtils,
  Shapes in 'shapes.pas',
  Numbers in 'numbers.pas';

var
  Bench: TWorkbench;
  Scale: Integer;
begin
  if ParamStr(1) = '--quick' then
    Scale := 1
  else
    Scale := 20;
  WriteLn('Tickmeter example DONT-PROFILE: working ...');
  Bench := TWorkbench.Create;
  try
    Bench.Run(Scale);
    WriteLn(Bench.Report);
    WriteLn('Runtimes of the steps:');
    Write(Bench.Times);
  finally
    Bench.Free;
  end;
end.
