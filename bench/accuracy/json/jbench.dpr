program jbench;

{ Times the phases of JPhases on the monotonic clock; prints
  kernel;<phase>;<nanoseconds>;0 per phase, then the run's wall time. }

{$mode delphi}

uses
  SysUtils, Linux, UnixType, JPhases;

function NowNanos: Int64;
var
  T: TTimeSpec;
begin
  clock_gettime(CLOCK_MONOTONIC, @T);
  Result := Int64(T.tv_sec) * 1000000000 + T.tv_nsec;
end;

type
  TPhase = procedure;

procedure Timed(const Name: string; Phase: TPhase);
var
  T0: Int64;
begin
  T0 := NowNanos;
  Phase;
  WriteLn('kernel;', Name, ';', NowNanos - T0, ';0');
end;

var
  Start: Int64;
begin
  Start := NowNanos;
  Timed('BuildPhase', BuildPhase);
  Timed('ParsePhase', ParsePhase);
  Timed('WalkPhase', WalkPhase);
  Timed('QueryPhase', QueryPhase);
  WriteLn('wall;', NowNanos - Start);
  WriteLn('sink;', Sink);
end.
