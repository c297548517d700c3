program zbench;

{ Times the phases of ZPhases on the monotonic clock; prints
  kernel;<phase>;<nanoseconds>;0 per phase, then the run's wall time. }

{$mode delphi}

uses
  SysUtils, Linux, UnixType, ZPhases;

function NowNanos: Int64;
var
  T: TTimeSpec;
begin
  clock_gettime(CLOCK_MONOTONIC, @T);
  Result := Int64(T.tv_sec) * 1000000000 + T.tv_nsec;
end;

var
  Start, T0: Int64;
begin
  Start := NowNanos;
  T0 := NowNanos;
  CompressPhase;
  WriteLn('kernel;CompressPhase;', NowNanos - T0, ';0');
  T0 := NowNanos;
  DecompressPhase;
  WriteLn('kernel;DecompressPhase;', NowNanos - T0, ';0');
  WriteLn('wall;', NowNanos - Start);
  WriteLn('sink;', Sink);
end.
