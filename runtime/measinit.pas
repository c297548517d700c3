{ Measinit: start and end of a measured run.

  Meascore's initialization calls StartMeasurement, its finalization
  FinishMeasurement; both also run when the program ends by halt or by an
  unhandled exception, because unit finalization runs then too. Meascore is
  finalized after every unit that uses it, so the finalization sections of
  the program's units are measured as well.

  Start: read profile.ini and proflst.asc from the executable's directory,
  start the core, calibrate. End: close what is still open, measure the
  clock, and append the run to the result files and its call graph to the
  .cgr file (Measaux). In post-mortem
  mode the end writes the trace instead, and an unhandled exception writes
  it at once, naming the exception. }
unit Measinit;

{$mode delphi}

interface

procedure StartMeasurement;
procedure FinishMeasurement;

implementation

uses SysUtils{$IFDEF UNIX}, BaseUnix{$ENDIF}, Meascore, Meascalib, Measaux;

var
  Names: TMethodNames;
  Stem: string;
  PreviousExceptProc: TExceptProc = nil;
  ExceptionNote: string = '';
  Finished: Boolean = False;

{ The run's data: the counts of the listed methods, and with Unlisted also
  those of methods outside the list that were called (numbers from an older
  or missing list). }
function RunData(Unlisted: Boolean): TRunData;
var
  I, Last: Integer;
begin
  Result.Run := 0;
  Result.MHz := 0;
  Result.ProbeCost := 0;
  Result.Comment := FormatDateTime('yyyy-mm-dd hh:nn:ss', Now);
  Result.Names := Names;
  if not Unlisted then
  begin
    Result.Stats := ProfMethodStats(Length(Names));
    Exit;
  end;
  Result.Stats := ProfMethodStats(CalibBase);
  Last := High(Names);
  for I := Length(Names) to High(Result.Stats) do
    if Result.Stats[I].Calls > 0 then
      Last := I;
  SetLength(Result.Stats, Last + 1);
end;

function AnyCalls(const D: TRunData): Boolean;
var
  I: Integer;
begin
  for I := 0 to High(D.Stats) do
    if D.Stats[I].Calls > 0 then
      Exit(True);
  Result := False;
end;

{ Tells on standard error which result files could not be written and
  why: the program's own output stays as it is, the user learns where the
  results went missing. }
procedure ReportFailures;
var
  I: Integer;
begin
  {$I-}
  for I := 0 to High(WriteFailures) do
    WriteLn(StdErr, 'Tickmeter: cannot write ', WriteFailures[I]);
  { the program's own flush of standard error may be over already }
  Flush(StdErr);
  {$I+}
  IOResult;
  WriteFailures := nil;
end;

procedure WriteTraceNow;
var
  D: TRunData;
begin
  D := RunData(False);
  WriteTrace(Stem + '.pmr', D, ExceptionNote);
  ReportFailures;
end;

procedure TraceUnhandled(Obj: TObject; Addr: CodePointer; FrameCount: LongInt;
  Frame: PCodePointer);
begin
  if Obj is Exception then
    ExceptionNote := 'Unhandled exception ' + Obj.ClassName + ': ' + Exception(Obj).Message
  else if Obj <> nil then
    ExceptionNote := 'Unhandled exception ' + Obj.ClassName
  else
    ExceptionNote := 'Unhandled exception';
  try
    WriteTraceNow;
  except
    { the program is going down: report through the usual handler below }
  end;
  if Assigned(PreviousExceptProc) then
    PreviousExceptProc(Obj, Addr, FrameCount, Frame);
end;

procedure WriteResults;
var
  D: TRunData;
  Nodes: TGraphNodeArray;
  Folded: Boolean;
begin
  CoreFinish;
  D := RunData(True);
  if ProfSettings.PostMortem then
  begin
    WriteTrace(Stem + '.pmr', D, ExceptionNote);
    ReportFailures;
    { post-mortem statements time nothing: no run unless something was }
    if not AnyCalls(D) then
      Exit;
  end;
  D.MHz := MeasuredMHz;
  D.ProbeCost := CalIn + CalOut;
  D.Run := NextRunNumber(Stem + '.tx2');
  if ProfSettings.AsciiExport then
    WriteReport(Stem + '.rpt', D, ProfSettings);
  { the call graph goes first: a reader takes a run from the header file }
  if ProfSettings.CallGraph then
  begin
    Nodes := GraphNodes(Folded);
    WriteCallGraph(Stem + '.cgr', D, Nodes, Folded, ProfSettings.GraphNodes);
  end;
  WriteRun(Stem, D);
  ReportFailures;
end;

{$IFDEF UNIX}
{ Ctrl-C, kill and a closed terminal end a program without its
  finalization, so the results would be lost with it. Where the program
  leaves these signals at their default, the runtime catches them: a copy
  of the process (fork) writes the results as they stand, and the program
  then ends by the same signal, as it would have without the runtime. The
  copy has one thread and runs none of the program's code; should it not
  finish within 10 seconds, it is stopped and nothing is written. A second
  signal ends the program at once. }
const
  StopSignals: array[0..2] of cint = (SIGINT, SIGTERM, SIGHUP);

var
  Caught: array[0..2] of Boolean;
  { the results are being written; a stop signal waits for them }
  Writing: Boolean = False;
  PendingSignal: cint = 0;

procedure DefaultAction(Sig: cint);
var
  Act: SigActionRec;
begin
  FillChar(Act, SizeOf(Act), 0);   { SIG_DFL }
  fpSigAction(Sig, @Act, nil);
end;

function SignalName(Sig: cint): string;
begin
  case Sig of
    SIGINT: Result := 'SIGINT';
    SIGTERM: Result := 'SIGTERM';
    SIGHUP: Result := 'SIGHUP';
  else
    Result := 'signal ' + IntToStr(Sig);
  end;
end;

procedure OnStopSignal(Sig: cint; Info: PSigInfo; Context: PSigContext); cdecl;
var
  Child: TPid;
  Status: cint;
  Pause: TTimeSpec;
  Waited: Integer;
begin
  if Writing then
  begin
    PendingSignal := Sig;
    Exit;
  end;
  Writing := True;
  DefaultAction(Sig);
  Child := fpFork;
  if Child = 0 then
  begin
    ExceptionNote := 'Stopped by ' + SignalName(Sig);
    WriteResults;
    fpExit(0);
  end;
  if Child > 0 then
  begin
    Pause.tv_sec := 0;
    Pause.tv_nsec := 10000000;
    Waited := 0;
    while (fpWaitPid(Child, @Status, WNOHANG) = 0) and (Waited < 1000) do
    begin
      fpNanoSleep(@Pause, nil);
      Inc(Waited);
    end;
    if Waited >= 1000 then
    begin
      fpKill(Child, SIGKILL);
      fpWaitPid(Child, @Status, 0);
    end;
  end;
  { ends the program once the handler returns and the signal is unblocked }
  fpKill(fpGetPid, Sig);
end;

procedure CatchStopSignals;
var
  I: Integer;
  Act, Old: SigActionRec;
begin
  for I := 0 to High(StopSignals) do
  begin
    Caught[I] := False;
    { SIG_DFL is nil; a program's own handler or SIG_IGN stays }
    if (fpSigAction(StopSignals[I], nil, @Old) <> 0) or Assigned(Old.sa_handler) then
      Continue;
    FillChar(Act, SizeOf(Act), 0);
    Act.sa_handler := @OnStopSignal;
    Act.sa_flags := SA_SIGINFO or SA_RESTART;
    fpSigEmptySet(Act.sa_mask);
    Caught[I] := fpSigAction(StopSignals[I], @Act, nil) = 0;
  end;
end;

procedure ReleaseStopSignals;
var
  I: Integer;
begin
  for I := 0 to High(StopSignals) do
    if Caught[I] then
      DefaultAction(StopSignals[I]);
end;
{$ENDIF}

procedure StartMeasurement;
var
  Dir: string;
begin
  Stem := ResultStem;
  Dir := ExtractFilePath(ExecutablePath);
  LoadSettings(Dir + 'profile.ini', ProfSettings);
  {$IFDEF UNIX}fpSetErrno(0);{$ENDIF}
  if not LoadMethodList(Dir + 'proflst.asc', Names, Activating) then
  begin
    {$I-}
    WriteLn(StdErr, 'Tickmeter: cannot read ', Dir, 'proflst.asc: ',
      SysErrorMessage(GetLastOSError), '; methods are named by their numbers');
    {$I+}
    IOResult;
  end;
  StartClock;
  CoreStart;
  {$IFDEF UNIX}
  CatchStopSignals;
  {$ENDIF}
  if ProfSettings.PostMortem then
  begin
    PreviousExceptProc := TExceptProc(ExceptProc);
    ExceptProc := @TraceUnhandled;
  end
  else
    Calibrate;
end;

procedure FinishMeasurement;
begin
  if Finished then
    Exit;
  Finished := True;
  {$IFDEF UNIX}
  Writing := True;
  {$ENDIF}
  WriteResults;
  {$IFDEF UNIX}
  ReleaseStopSignals;
  if PendingSignal <> 0 then
    fpKill(fpGetPid, PendingSignal);
  {$ENDIF}
end;

end.
