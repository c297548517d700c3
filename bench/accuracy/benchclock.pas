{ The clock of the accuracy programs: the monotonic clock less the time the
  calling thread waited in the run queue for a CPU (from its schedstat
  file), so that a section's time does not depend on what other programs
  run meanwhile. Sleeping and blocking still count, as in the runtime. }
unit BenchClock;

{$mode delphi}

interface

{ Nanoseconds of the calling thread's active time line. }
function ActiveNanos: Int64;
{ Nanoseconds of the monotonic clock. }
function WallNanos: Int64;

implementation

uses
  BaseUnix, Linux, UnixType;

function RunQueueWait: Int64;
var
  F: LongInt;
  Buf: array[0..95] of Char;
  N, I: Integer;
begin
  Result := 0;
  F := fpOpen('/proc/thread-self/schedstat', O_RDONLY);
  if F < 0 then
    Exit;
  N := fpRead(F, @Buf[0], SizeOf(Buf) - 1);
  fpClose(F);
  I := 0;
  while (I < N) and (Buf[I] <> ' ') do
    Inc(I);
  Inc(I);
  while (I < N) and (Buf[I] in ['0'..'9']) do
  begin
    Result := Result * 10 + Ord(Buf[I]) - Ord('0');
    Inc(I);
  end;
end;

function WallNanos: Int64;
var
  T: TTimeSpec;
begin
  clock_gettime(CLOCK_MONOTONIC, @T);
  Result := Int64(T.tv_sec) * 1000000000 + T.tv_nsec;
end;

function ActiveNanos: Int64;
begin
  Result := WallNanos - RunQueueWait;
end;

end.
