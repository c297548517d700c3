program kernels;

{ The accuracy kernels: each kernel routine is timed by the program itself
  around its call, on the monotonic clock less the thread's run-queue
  waits (BenchClock). Prints one line per kernel:
      kernel;<method>;<nanoseconds>;<instrumented calls>
  and, for the two worker threads, the same for their own kernels, then
      wall;<nanoseconds of the whole run> }

{$mode delphi}

uses
  cthreads, SysUtils, BenchClock, KernelWork;

var
  Start: Int64;

procedure Timed(const Name: string; Kernel: TProcedure);
var
  T0, T: Int64;
begin
  T0 := ActiveNanos;
  Kernel;
  T := ActiveNanos - T0;
  WriteLn('kernel;', Name, ';', T, ';', CallCount);
end;

begin
  Start := WallNanos;
  Timed('TinyKernel', TinyKernel);
  Timed('ShortestKernel', ShortestKernel);
  Timed('MediumKernel', MediumKernel);
  Timed('FlatKernel', FlatKernel);
  Timed('ChainKernel', ChainKernel);
  Timed('FibKernel', FibKernel);
  Timed('ExceptKernel', ExceptKernel);
  Timed('ObjectKernel', ObjectKernel);
  Timed('ThreadKernel', ThreadKernel);
  WriteLn('kernel;ThreadWorkA;', ThreadNanos[0], ';', ThreadCalls[0]);
  WriteLn('kernel;ThreadWorkB;', ThreadNanos[1], ';', ThreadCalls[1]);
  WriteLn('wall;', WallNanos - Start);
  WriteLn('sink;', Sink);
end.
