{ Measaux: the files of the measurement runtime.

  Reads profile.ini and proflst.asc from the executable's directory and
  writes, beside the executable and named after it, the result file (.txt),
  the run header file (.tx2), the never-called file (.nev), the readable
  report (.rpt, with ASCIIEXPORT=1) and the post-mortem trace (.pmr).

  Result file, one record per method called in the run, appended:
      run;unit;class;method;%own;calls;own/call;own sum;
      with callees/call;with callees sum;%with callees
  times in CPU cycles, "---" as the class of plain routines. Run header
  file, one line per run, appended: run;MHz;date and time of the run.
  Never-called file, rewritten per run: unit;class;method. }
unit Measaux;

{$mode delphi}

interface

uses Meascore;

type
  TMethodName = record
    UnitName: string;
    ClassName: string;   { "---" outside a class }
    MethodName: string;
  end;

  TMethodNames = array of TMethodName;

  { What one run leaves for the files. }
  TRunData = record
    Run: Integer;
    MHz: Integer;
    Comment: string;
    Names: TMethodNames;           { by method number, from proflst.asc }
    Stats: TMethodStatArray;       { by method number }
    ProbeCost: Int64;              { cycles taken out per call, 0 unknown }
  end;

{ Path of the running executable. }
function ExecutablePath: string;
{ The executable's path without its extension: the stem of the result files. }
function ResultStem: string;

{ Reads the PROFILER section of profile.ini; missing or malformed keys give
  the defaults (AUTOSTART 1, everything else off). }
procedure LoadSettings(const Path: string; out S: TProfSettings);

{ Splits one line of proflst.asc into its names; Active tells a "+" mark. }
procedure ParseMethodLine(const Line: string; out Name: TMethodName;
  out Active: Boolean);
{ Loads proflst.asc: a line's position (from 0) is its method number.
  Returns False when the file cannot be read. }
function LoadMethodList(const Path: string; out Names: TMethodNames;
  out Marks: TBoolArray): Boolean;

{ The name of method N, also for numbers that the list does not hold. }
function NameOf(const D: TRunData; N: Integer): TMethodName;

const
  { Characters of a record after the run number that a reader keeps. }
  MaxRecordTail = 255;

{ The result file record of method N, run total Total; Stats[N].Calls > 0. }
function ResultRecord(const D: TRunData; N: Integer; Total: Int64): string;

{ One past the highest run number in a run header file (1 when none). }
function NextRunNumber(const HeaderPath: string): Integer;

{ Appends the run's records and header line and rewrites the never-called
  file. Returns False when a file could not be written. }
function WriteRun(const Stem: string; const D: TRunData): Boolean;
{ Appends the run's call graph to Path: a RUN line, one M line per method
  that occurs, one N line per node. }
function WriteCallGraph(const Path: string; const D: TRunData;
  const Nodes: TGraphNodeArray; Folded: Boolean; Limit: Integer): Boolean;
{ Appends the readable report of the run to Path. }
function WriteReport(const Path: string; const D: TRunData;
  const S: TProfSettings): Boolean;
{ Rewrites Path with the post-mortem trace; Note is written first. }
function WriteTrace(const Path: string; const D: TRunData; const Note: string): Boolean;

var
  { One line per result file that could not be written, naming it and the
    reason ("<path>: <reason>"); the writers above add to it. }
  WriteFailures: array of string;

{ The method as proflst.asc writes it: unit-class.method, unit-method. }
function DisplayName(const Name: TMethodName): string;

{ Part of Whole in percent with one decimal: "12.5". }
function PercentText(Part, Whole: Int64): string;

implementation

uses SysUtils{$IFDEF UNIX}, BaseUnix{$ENDIF};

function ExecutablePath: string;
begin
  Result := '';
  {$IFDEF UNIX}
  Result := fpReadLink('/proc/self/exe');
  {$ENDIF}
  if Result = '' then
    Result := ExpandFileName(ParamStr(0));
end;

function ResultStem: string;
begin
  Result := ChangeFileExt(ExecutablePath, '');
end;

{ Reads a text file into lines, dropping a CR before each line end. }
function ReadLines(const Path: string; out Lines: TStringArray): Boolean;
var
  F: Text;
  L: string;
  N: Integer;
begin
  SetLength(Lines, 0);
  AssignFile(F, Path);
  {$I-}
  Reset(F);
  {$I+}
  if IOResult <> 0 then
    Exit(False);
  N := 0;
  while not Eof(F) do
  begin
    {$I-}
    ReadLn(F, L);
    {$I+}
    if IOResult <> 0 then
      Break;
    if (L <> '') and (L[Length(L)] = #13) then
      SetLength(L, Length(L) - 1);
    if N = Length(Lines) then
      SetLength(Lines, 2 * N + 16);
    Lines[N] := L;
    Inc(N);
  end;
  CloseFile(F);
  SetLength(Lines, N);
  Result := True;
end;

{ The value of Key in section PROFILER, first occurrence; Found tells. }
function IniValue(const Lines: TStringArray; const Key: string;
  out Found: Boolean): string;
var
  I, P: Integer;
  L: string;
  InSection: Boolean;
begin
  Found := False;
  Result := '';
  InSection := False;
  for I := 0 to High(Lines) do
  begin
    L := Trim(Lines[I]);
    if (L = '') or (L[1] = ';') then
      Continue;
    if (L[1] = '[') and (L[Length(L)] = ']') then
    begin
      InSection := Copy(L, 2, Length(L) - 2) = 'PROFILER';
      Continue;
    end;
    if not InSection then
      Continue;
    P := Pos('=', L);
    if (P > 0) and (Trim(Copy(L, 1, P - 1)) = Key) then
    begin
      Found := True;
      Exit(Trim(Copy(L, P + 1, MaxInt)));
    end;
  end;
end;

function IniInteger(const Lines: TStringArray; const Key: string;
  Default: Integer): Integer;
var
  Found: Boolean;
  V: string;
begin
  V := IniValue(Lines, Key, Found);
  if (Length(V) > 2) and (V[1] = '0') and (V[2] in ['x', 'X']) then
    V := '$' + Copy(V, 3, MaxInt)
  else if (V <> '') and (V[1] = '$') then
    V := '';   { only decimal and 0x hexadecimal count }
  if not Found or not TryStrToInt(V, Result) then
    Result := Default;
end;

procedure LoadSettings(const Path: string; out S: TProfSettings);
var
  Lines: TStringArray;
begin
  if not ReadLines(Path, Lines) then
    SetLength(Lines, 0);
  S.AutoStart := IniInteger(Lines, 'AUTOSTART', 1);
  if (S.AutoStart < 0) or (S.AutoStart > 2) then
    S.AutoStart := 1;
  S.Threads := IniInteger(Lines, 'THREADS', 0) = 1;
  S.MainThreadOnly := S.Threads and (IniInteger(Lines, 'MAINTHREADONLY', 0) = 1);
  S.PostMortem := IniInteger(Lines, 'PMR', 0) = 1;
  S.AsciiExport := IniInteger(Lines, 'ASCIIEXPORT', 0) = 1;
  S.Summary := IniInteger(Lines, 'SUMMARY', Ord(S.AsciiExport)) = 1;
  S.Details := IniInteger(Lines, 'DETAILS', Ord(S.AsciiExport)) = 1;
  S.Cycles := IniInteger(Lines, 'CYCLES', 0) = 1;
  S.CallGraph := IniInteger(Lines, 'CALLGRAPH', 1) <> 0;
  S.RunQueue := IniInteger(Lines, 'RUNQUEUE', 1) <> 0;
  S.GraphNodes := IniInteger(Lines, 'CALLGRAPHNODES', DefaultGraphNodes);
  if S.GraphNodes < 1 then
    S.GraphNodes := DefaultGraphNodes;
end;

{ Names go into ";"-separated files that have no quoting. }
function CleanName(const S: string): string;
var
  I: Integer;
begin
  Result := S;
  for I := 1 to Length(Result) do
    if Result[I] = ';' then
      Result[I] := ','
    else if Result[I] < ' ' then
      Result[I] := ' ';
end;

procedure ParseMethodLine(const Line: string; out Name: TMethodName;
  out Active: Boolean);
var
  L, Item: string;
  P, Dot, Stop, I: Integer;
begin
  L := Line;
  Active := (L <> '') and (L[1] = '+');
  if Active then
    Delete(L, 1, 1);
  { number "," unit "-" [class "."] name ["#" count] ["(" nested names ")"] }
  P := Pos(',', L);
  Delete(L, 1, P);
  P := Pos('-', L);
  if P > 0 then
  begin
    Name.UnitName := Copy(L, 1, P - 1);
    Item := Copy(L, P + 1, MaxInt);
  end
  else
  begin
    Name.UnitName := L;
    Item := '';
  end;
  { The class qualifier ends at the last "." before a count or the nested
    names, which may themselves hold dots. }
  Stop := Length(Item) + 1;
  for I := 1 to Length(Item) do
    if Item[I] in ['(', '#'] then
    begin
      Stop := I;
      Break;
    end;
  Dot := 0;
  for I := 1 to Stop - 1 do
    if Item[I] = '.' then
      Dot := I;
  if Dot > 0 then
  begin
    Name.ClassName := Copy(Item, 1, Dot - 1);
    Name.MethodName := Copy(Item, Dot + 1, MaxInt);
  end
  else
  begin
    Name.ClassName := '---';
    Name.MethodName := Item;
  end;
  Name.UnitName := CleanName(Name.UnitName);
  Name.ClassName := CleanName(Name.ClassName);
  Name.MethodName := CleanName(Name.MethodName);
  if Name.UnitName = '' then
    Name.UnitName := '?';
  if Name.ClassName = '' then
    Name.ClassName := '---';
  if Name.MethodName = '' then
    Name.MethodName := '?';
end;

function LoadMethodList(const Path: string; out Names: TMethodNames;
  out Marks: TBoolArray): Boolean;
var
  Lines: TStringArray;
  I, N: Integer;
begin
  Result := ReadLines(Path, Lines);
  N := Length(Lines);
  if N > CalibBase then
    N := CalibBase;
  SetLength(Names, N);
  SetLength(Marks, N);
  for I := 0 to N - 1 do
    ParseMethodLine(Lines[I], Names[I], Marks[I]);
end;

function NameOf(const D: TRunData; N: Integer): TMethodName;
begin
  if (N >= 0) and (N < Length(D.Names)) then
    Exit(D.Names[N]);
  { numbers without a list line: the list is missing or older than the
    program }
  Result.UnitName := 'UNKNOWN';
  Result.ClassName := '---';
  Result.MethodName := 'Method' + IntToStr(N);
end;

function DisplayName(const Name: TMethodName): string;
begin
  Result := Name.UnitName + '-';
  if Name.ClassName <> '---' then
    Result := Result + Name.ClassName + '.';
  Result := Result + Name.MethodName;
end;

function LeadingInteger(const S: string): Int64;
var
  I: Integer;
begin
  Result := 0;
  I := 1;
  while (I <= Length(S)) and (S[I] = ' ') do
    Inc(I);
  while (I <= Length(S)) and (S[I] in ['0'..'9']) and (Result < High(Int64) div 10 - 9) do
  begin
    Result := Result * 10 + Ord(S[I]) - Ord('0');
    Inc(I);
  end;
end;

function NextRunNumber(const HeaderPath: string): Integer;
var
  Lines: TStringArray;
  I: Integer;
  R: Int64;
begin
  Result := 1;
  if not ReadLines(HeaderPath, Lines) then
    Exit;
  for I := 0 to High(Lines) do
  begin
    R := LeadingInteger(Lines[I]);
    if (R >= Result) and (R < High(Integer)) then
      Result := R + 1;
  end;
end;

function PercentText(Part, Whole: Int64): string;
var
  T: Int64;
begin
  if Whole <= 0 then
    T := 0
  else
    T := (Part * 1000 + Whole div 2) div Whole;
  Result := IntToStr(T div 10) + '.' + IntToStr(T mod 10);
end;

{ Notes that Path could not be written: the system's reason when it gave
  one, else the I/O error code. }
procedure NoteFailure(const Path: string; Code: Word);
var
  Reason: string;
  Err: LongInt;
begin
  Err := GetLastOSError;
  if Err <> 0 then
    Reason := SysErrorMessage(Err)
  else
    Reason := 'I/O error ' + IntToStr(Code);
  SetLength(WriteFailures, Length(WriteFailures) + 1);
  WriteFailures[High(WriteFailures)] := Path + ': ' + Reason;
end;

function Opened(const Path: string): Boolean;
var
  Code: Word;
begin
  Code := IOResult;
  Result := Code = 0;
  if not Result then
    NoteFailure(Path, Code);
end;

function OpenForAppend(var F: Text; const Path: string): Boolean;
begin
  AssignFile(F, Path);
  {$IFDEF UNIX}fpSetErrno(0);{$ENDIF}
  {$I-}
  if FileExists(Path) then
    Append(F)
  else
    Rewrite(F);
  {$I+}
  Result := Opened(Path);
end;

function OpenForWrite(var F: Text; const Path: string): Boolean;
begin
  AssignFile(F, Path);
  {$IFDEF UNIX}fpSetErrno(0);{$ENDIF}
  {$I-}
  Rewrite(F);
  {$I+}
  Result := Opened(Path);
end;

{ Closes F after writing it: False, and the failure noted, when a write or
  the close failed. }
function CloseChecked(var F: Text): Boolean;
var
  Code: Word;
begin
  Code := IOResult;
  {$I-}
  CloseFile(F);
  {$I+}
  if Code = 0 then
    Code := IOResult
  else
    IOResult;
  Result := Code = 0;
  if not Result then
    NoteFailure(TextRec(F).Name, Code);
end;

function RunTotal(const D: TRunData): Int64;
var
  I: Integer;
begin
  Result := 0;
  for I := 0 to High(D.Stats) do
    if D.Stats[I].Calls > 0 then
      Inc(Result, D.Stats[I].SelfSum);
end;

function ResultRecord(const D: TRunData; N: Integer; Total: Int64): string;
var
  Nm: TMethodName;
  Numbers: string;
  Excess: Integer;
begin
  Nm := NameOf(D, N);
  with D.Stats[N] do
    Numbers := ';' + PercentText(SelfSum, Total) + ';' + IntToStr(Calls) + ';' +
      IntToStr(SelfSum div Calls) + ';' + IntToStr(SelfSum) + ';' +
      IntToStr(TotalSum div Calls) + ';' + IntToStr(TotalSum) + ';' +
      PercentText(TotalSum, Total);
  { A reader keeps 255 characters after the run number: shorten a long name
    (long nested names) rather than lose the numbers behind it. }
  Excess := Length(Nm.UnitName) + Length(Nm.ClassName) + Length(Nm.MethodName) + 3 +
    Length(Numbers) - MaxRecordTail;
  if Excess > 0 then
  begin
    if Excess >= Length(Nm.MethodName) then
      Excess := Length(Nm.MethodName) - 1;
    SetLength(Nm.MethodName, Length(Nm.MethodName) - Excess);
  end;
  Result := IntToStr(D.Run) + ';' + Nm.UnitName + ';' + Nm.ClassName + ';' + Nm.MethodName +
    Numbers;
  { a reader takes a record shorter than 25 characters for a damaged file }
  while Length(Result) < 25 do
    Result := Result + ' ';
end;

function WriteRun(const Stem: string; const D: TRunData): Boolean;
var
  F: Text;
  I: Integer;
  Total: Int64;
  Nm: TMethodName;
begin
  Total := RunTotal(D);
  Result := OpenForAppend(F, Stem + '.txt');
  if Result then
  begin
    {$I-}
    for I := 0 to High(D.Stats) do
      if D.Stats[I].Calls > 0 then
        WriteLn(F, ResultRecord(D, I, Total));
    {$I+}
    Result := CloseChecked(F);
  end;
  { the header line goes last: a reader finds a run once both are there }
  if OpenForAppend(F, Stem + '.tx2') then
  begin
    {$I-}
    WriteLn(F, IntToStr(D.Run) + ';' + IntToStr(D.MHz) + ';' + D.Comment);
    {$I+}
    Result := CloseChecked(F) and Result;
  end
  else
    Result := False;
  if OpenForWrite(F, Stem + '.nev') then
  begin
    {$I-}
    for I := 0 to High(D.Names) do
      if (I > High(D.Stats)) or (D.Stats[I].Calls = 0) then
      begin
        Nm := D.Names[I];
        WriteLn(F, Nm.UnitName + ';' + Nm.ClassName + ';' + Nm.MethodName);
      end;
    {$I+}
    Result := CloseChecked(F) and Result;
  end
  else
    Result := False;
end;

function WriteCallGraph(const Path: string; const D: TRunData;
  const Nodes: TGraphNodeArray; Folded: Boolean; Limit: Integer): Boolean;
var
  F: Text;
  Seen: array of Boolean;
  I: Integer;
  Nm: TMethodName;
begin
  if not OpenForAppend(F, Path) then
    Exit(False);
  {$I-}
  WriteLn(F, 'RUN;', D.Run, ';', Length(Nodes), ';', Ord(Folded), ';', Limit);
  SetLength(Seen, MethodSlots);
  for I := 0 to High(Nodes) do
    if not Seen[Nodes[I].Method] then
    begin
      Seen[Nodes[I].Method] := True;
      Nm := NameOf(D, Nodes[I].Method);
      WriteLn(F, 'M;', Nodes[I].Method, ';', Nm.UnitName, ';', Nm.ClassName, ';', Nm.MethodName);
    end;
  for I := 0 to High(Nodes) do
    with Nodes[I] do
      WriteLn(F, 'N;', Id, ';', Parent, ';', Thread, ';', Method, ';', Calls, ';', SelfSum, ';',
        TotalSum);
  {$I+}
  Result := CloseChecked(F);
end;

{ Cycles as text, or as microseconds with three decimals. }
function TimeText(Cycles: Int64; MHz: Integer; InCycles: Boolean): string;
begin
  if InCycles or (MHz <= 0) then
    Result := IntToStr(Cycles)
  else
    Result := Format('%.3f', [Cycles / MHz]);
end;

function Pad(const S: string; Width: Integer): string;
begin
  Result := S;
  while Length(Result) < Width do
    Result := ' ' + Result;
end;

function WriteReport(const Path: string; const D: TRunData;
  const S: TProfSettings): Boolean;
var
  F: Text;
  Order: array of Integer;
  I, J, K, N, Called: Integer;
  Total, Calls: Int64;
  UnitText: string;
  Nm: TMethodName;
  Short, Below: Boolean;
const
  Mark: array[Boolean] of string = ('', ' *');
begin
  Short := False;
  Total := RunTotal(D);
  if S.Cycles then
    UnitText := 'cycles'
  else
    UnitText := 'us';
  { called methods, most time in the method itself first }
  SetLength(Order, Length(D.Stats));
  N := 0;
  Calls := 0;
  for I := 0 to High(D.Stats) do
    if D.Stats[I].Calls > 0 then
    begin
      Inc(Calls, D.Stats[I].Calls);
      J := N;
      while (J > 0) and (D.Stats[Order[J - 1]].SelfSum < D.Stats[I].SelfSum) do
      begin
        Order[J] := Order[J - 1];
        Dec(J);
      end;
      Order[J] := I;
      Inc(N);
    end;
  Called := N;
  if not OpenForAppend(F, Path) then
    Exit(False);
  {$I-}
  WriteLn(F, 'Run ', D.Run, ' of ', ExecutablePath, ', ', D.Comment, ', ', D.MHz, ' MHz');
  if S.Summary then
  begin
    WriteLn(F, 'Summary');
    WriteLn(F, '  Measured time:  ', TimeText(Total, D.MHz, S.Cycles), ' ', UnitText);
    WriteLn(F, '  Methods called: ', Called, ' of ', Length(D.Names), ' listed');
    WriteLn(F, '  Calls:          ', Calls);
    if D.ProbeCost > 0 then
      WriteLn(F, '  Probe per call: ', TimeText(D.ProbeCost, D.MHz, S.Cycles), ' ', UnitText,
        ', taken out of every call');
    WriteLn(F, '  Most time in the method itself:');
    for K := 0 to Called - 1 do
    begin
      if K = 10 then
        Break;
      Nm := NameOf(D, Order[K]);
      WriteLn(F, Pad(IntToStr(K + 1), 5), '. ', Pad(PercentText(D.Stats[Order[K]].SelfSum, Total), 6),
        ' %  ', DisplayName(Nm));
    end;
  end;
  if S.Details then
  begin
    WriteLn(F, 'Details (times in ', UnitText, ')');
    WriteLn(F, Pad('calls', 12), Pad('own/call', 16), Pad('own sum', 16),
      Pad('with/call', 16), Pad('with sum', 16), Pad('% own', 8), '  method');
    for K := 0 to Called - 1 do
      with D.Stats[Order[K]] do
      begin
        Nm := NameOf(D, Order[K]);
        Below := SelfSum div Calls < D.ProbeCost;
        Short := Short or Below;
        WriteLn(F, Pad(IntToStr(Calls), 12),
          Pad(TimeText(SelfSum div Calls, D.MHz, S.Cycles), 16),
          Pad(TimeText(SelfSum, D.MHz, S.Cycles), 16),
          Pad(TimeText(TotalSum div Calls, D.MHz, S.Cycles), 16),
          Pad(TimeText(TotalSum, D.MHz, S.Cycles), 16),
          Pad(PercentText(SelfSum, Total), 8), '  ', DisplayName(Nm),
          Mark[Below]);
      end;
    if Short then
      WriteLn(F, '* less time in the method itself per call than the probe costs: ',
        'not reliable');
  end;
  WriteLn(F);
  {$I+}
  Result := CloseChecked(F);
end;

function WriteTrace(const Path: string; const D: TRunData; const Note: string): Boolean;
const
  KindText: array[TPomoKind] of string = ('enter    ', 'exit     ', 'exception');
var
  F: Text;
  Ev: TPomoEventArray;
  Open: array of Integer;
  I, J, Depth: Integer;
  What: string;
begin
  Ev := PomoEvents;
  if not OpenForWrite(F, Path) then
    Exit(False);
  {$I-}
  WriteLn(F, 'Post-mortem trace of ', ExecutablePath, ', ', D.Comment);
  if Note <> '' then
    WriteLn(F, Note);
  WriteLn(F, 'Last ', Length(Ev), ' events, oldest first:');
  for I := 0 to High(Ev) do
    with Ev[I] do
    begin
      if Kind = pkException then
        What := 'raised ' + ExcClass.ClassName
      else
        What := DisplayName(NameOf(D, Num));
      WriteLn(F, Pad(IntToStr(Seq + 1), 8), '  ', KindText[Kind], '  thread ', PtrUInt(Thread),
        '  ', What);
    end;
  { Replay the window: entries without their exit were still running. }
  SetLength(Open, 0);
  for I := 0 to High(Ev) do
    case Ev[I].Kind of
      pkEnter:
        begin
          SetLength(Open, Length(Open) + 1);
          Open[High(Open)] := I;
        end;
      pkExit:
        for J := High(Open) downto 0 do
          if (Ev[Open[J]].Num = Ev[I].Num) and (Ev[Open[J]].Thread = Ev[I].Thread) then
          begin
            SetLength(Open, J);
            Break;
          end;
    end;
  if Length(Open) > 0 then
  begin
    WriteLn(F, 'Still running at the end, outermost first:');
    Depth := 0;
    for I := 0 to High(Open) do
    begin
      WriteLn(F, '  ', StringOfChar(' ', 2 * Depth), DisplayName(NameOf(D, Ev[Open[I]].Num)),
        '  thread ', PtrUInt(Ev[Open[I]].Thread));
      Inc(Depth);
    end;
  end;
  {$I+}
  Result := CloseChecked(F);
end;

end.
