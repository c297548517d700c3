program zbench;

{ Times the phases of ZPhases on the clock of BenchClock; prints
  kernel;<phase>;<nanoseconds>;0 per phase, then the run's wall time. }

{$mode delphi}

uses
  SysUtils, BenchClock, ZPhases;

var
  Start, T0: Int64;
begin
  Start := WallNanos;
  T0 := ActiveNanos;
  CompressPhase;
  WriteLn('kernel;CompressPhase;', ActiveNanos - T0, ';0');
  T0 := ActiveNanos;
  DecompressPhase;
  WriteLn('kernel;DecompressPhase;', ActiveNanos - T0, ';0');
  WriteLn('wall;', WallNanos - Start);
  WriteLn('sink;', Sink);
end.
