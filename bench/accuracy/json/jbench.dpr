program jbench;

{ Times the phases of JPhases on the clock of BenchClock; prints
  kernel;<phase>;<nanoseconds>;0 per phase, then the run's wall time. }

{$mode delphi}

uses
  SysUtils, BenchClock, JPhases;

type
  TPhase = procedure;

procedure Timed(const Name: string; Phase: TPhase);
var
  T0: Int64;
begin
  T0 := ActiveNanos;
  Phase;
  WriteLn('kernel;', Name, ';', ActiveNanos - T0, ';0');
end;

var
  Start: Int64;
begin
  Start := WallNanos;
  Timed('BuildPhase', BuildPhase);
  Timed('ParsePhase', ParsePhase);
  Timed('WalkPhase', WalkPhase);
  Timed('QueryPhase', QueryPhase);
  WriteLn('wall;', WallNanos - Start);
  WriteLn('sink;', Sink);
end.
