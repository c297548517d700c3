program ProfileMe;

{ Tickmeter example: the program to profile.

  Profile this project with Tickmeter, define the symbol PROFILE, build it
  again and run it; then view the results. It builds shapes and adds up
  their areas, sorts random numbers, counts primes and computes a checksum.
  Run it with --quick for a small amount of work. }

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
  WriteLn('Tickmeter example PROFILE-ME: working ...');
  Bench := TWorkbench.Create;
  try
    Bench.Run(Scale);
    WriteLn(Bench.Report);
  finally
    Bench.Free;
  end;
end.
