program kernels;

{ The accuracy kernels: each kernel routine is timed by the program itself
  on the monotonic clock, around its call. Prints one line per kernel:
      kernel;<method>;<nanoseconds>;<instrumented calls>
  and, for the two worker threads, the same for their own kernels, then
      wall;<nanoseconds of the whole run> }

{$mode delphi}

uses
  cthreads, SysUtils, KernelWork{$IFDEF PROFILE}, Meascore{$ENDIF};

var
  Start: Int64;

procedure Timed(const Name: string; Kernel: TProcedure);
var
  T0, T: Int64;
begin
  T0 := NowNanos;
  Kernel;
  T := NowNanos - T0;
  WriteLn('kernel;', Name, ';', T, ';', CallCount);
end;

begin
  Start := NowNanos;
  Timed('TinyKernel', TinyKernel);
  Timed('MediumKernel', MediumKernel);
  Timed('FlatKernel', FlatKernel);
  Timed('ChainKernel', ChainKernel);
  Timed('FibKernel', FibKernel);
  Timed('ExceptKernel', ExceptKernel);
  Timed('ObjectKernel', ObjectKernel);
  Timed('ThreadKernel', ThreadKernel);
  WriteLn('kernel;ThreadWorkA;', ThreadNanos[0], ';', ThreadCalls[0]);
  WriteLn('kernel;ThreadWorkB;', ThreadNanos[1], ';', ThreadCalls[1]);
  WriteLn('wall;', NowNanos - Start);
  WriteLn('sink;', Sink);
  {$IFDEF PROFILE}
  WriteLn('calibration;', CalIn, ';', CalOut);
  {$ENDIF}
end.
