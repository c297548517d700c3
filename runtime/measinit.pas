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

function RunData: TRunData;
begin
  Result.Run := 0;
  Result.MHz := 0;
  Result.ProbeCost := 0;
  Result.Comment := FormatDateTime('yyyy-mm-dd hh:nn:ss', Now);
  Result.Names := Names;
  Result.Stats := ProfMethodStats(Length(Names));
end;

{ Adds the methods outside the list that were called (numbers from an older
  or missing list) to the statistics. }
procedure AddUnlisted(var D: TRunData);
var
  All: TMethodStatArray;
  I, Last: Integer;
begin
  All := ProfMethodStats(CalibBase);
  Last := High(D.Stats);
  for I := Length(D.Stats) to High(All) do
    if All[I].Calls > 0 then
      Last := I;
  I := Length(D.Stats);
  SetLength(D.Stats, Last + 1);
  for I := I to Last do
    D.Stats[I] := All[I];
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
  D := RunData;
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
  if ProfSettings.PostMortem then
  begin
    PreviousExceptProc := TExceptProc(ExceptProc);
    ExceptProc := @TraceUnhandled;
  end
  else
    Calibrate;
end;

procedure FinishMeasurement;
var
  D: TRunData;
  Nodes: TGraphNodeArray;
  Folded: Boolean;
begin
  if Finished then
    Exit;
  Finished := True;
  CoreFinish;
  D := RunData;
  AddUnlisted(D);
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

end.
