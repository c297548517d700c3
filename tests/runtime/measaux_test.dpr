program measaux_test;

{ Table tests of the runtime's file handling (Measaux): method list lines,
  profile.ini, percentages, result records, run numbering, the readable
  report's marks and what is noted when a file cannot be written. Prints
  one line per failure and "N passed, M failed". }

uses
  SysUtils, Classes, Meascore, Measaux;

var
  Passed, Failed: Integer;
  Work: string;

procedure Expect(Ok: Boolean; const What: string);
begin
  if Ok then
    Inc(Passed)
  else
  begin
    Inc(Failed);
    WriteLn('FAIL: ', What);
  end;
end;

procedure ExpectText(const Got, Want, What: string);
begin
  Expect(Got = Want, What + ': got "' + Got + '", want "' + Want + '"');
end;

procedure WriteFile(const Path, Text: string);
var
  F: TextFile;
begin
  AssignFile(F, Path);
  Rewrite(F);
  Write(F, Text);
  CloseFile(F);
end;

procedure TestMethodLines;
const
  { line, unit, class, method, active }
  Cases: array[0..9, 0..4] of string = (
    ('0,Unit1-TForm1.FormCreate', 'Unit1', 'TForm1', 'FormCreate', ''),
    ('+1,Unit1-TForm1.Button1Click', 'Unit1', 'TForm1', 'Button1Click', '+'),
    ('2,Unit1-Helper#2', 'Unit1', '---', 'Helper#2', ''),
    ('3,Unit1-TForm1.Calc(Sub-Inner)', 'Unit1', 'TForm1', 'Calc(Sub-Inner)', ''),
    ('4,Unit1-INITIALIZATION', 'Unit1', '---', 'INITIALIZATION', ''),
    ('5,U-TOuter.TInner.Run', 'U', 'TOuter.TInner', 'Run', ''),
    { a block name may hold dots and separators of the result files }
    ('6,U-Calc(Loop 1.5; x)', 'U', '---', 'Calc(Loop 1.5, x)', ''),
    ('7,U-TA.Calc#2(Sub.X)', 'U', 'TA', 'Calc#2(Sub.X)', ''),
    ('+8,inc-file-Proc', 'inc', '---', 'file-Proc', '+'),
    ('', '?', '---', '?', ''));
var
  I: Integer;
  Name: TMethodName;
  Active: Boolean;
begin
  for I := Low(Cases) to High(Cases) do
  begin
    ParseMethodLine(Cases[I, 0], Name, Active);
    ExpectText(Name.UnitName + '|' + Name.ClassName + '|' + Name.MethodName,
      Cases[I, 1] + '|' + Cases[I, 2] + '|' + Cases[I, 3], 'names of "' + Cases[I, 0] + '"');
    Expect(Active = (Cases[I, 4] = '+'), 'mark of "' + Cases[I, 0] + '"');
  end;
end;

procedure TestSettings;
const
  { profile.ini text, then AutoStart, Threads, MainThreadOnly, PostMortem,
    AsciiExport, Summary, Details, Cycles as digits }
  Cases: array[0..10, 0..1] of string = (
    ('', '10000000'),
    ('[PROFILER]'#10'AUTOSTART=2'#10, '20000000'),
    ('[OTHER]'#10'AUTOSTART=0'#10'[PROFILER]'#10'THREADS=1'#10, '11000000'),
    ('[PROFILER]'#10'AUTOSTART=0'#10'AUTOSTART=2'#10, '00000000'),
    ('[PROFILER]'#10'  AUTOSTART = 0x2  '#10, '20000000'),
    ('[PROFILER]'#10'AUTOSTART=7'#10'PMR=1'#10, '10010000'),
    ('[PROFILER]'#10'AUTOSTART=x'#10, '10000000'),
    ('[PROFILER]'#10'MAINTHREADONLY=1'#10, '10000000'),
    ('[PROFILER]'#10'THREADS=1'#10'MAINTHREADONLY=1'#10, '11100000'),
    ('[PROFILER]'#10'ASCIIEXPORT=1'#10'DETAILS=0'#10'CYCLES=1'#10, '10001101'),
    ('; comment'#13#10'[PROFILER]'#13#10'THREADS=1'#13#10'SUMMARY=1'#13#10, '11000100'));
var
  I: Integer;
  S: TProfSettings;
  Path, Got: string;
begin
  Path := Work + 'settings.ini';
  for I := Low(Cases) to High(Cases) do
  begin
    if I = 0 then
      DeleteFile(Path)   { no file at all: the defaults }
    else
      WriteFile(Path, Cases[I, 0]);
    LoadSettings(Path, S);
    Got := IntToStr(S.AutoStart) + IntToStr(Ord(S.Threads)) + IntToStr(Ord(S.MainThreadOnly)) +
      IntToStr(Ord(S.PostMortem)) + IntToStr(Ord(S.AsciiExport)) + IntToStr(Ord(S.Summary)) +
      IntToStr(Ord(S.Details)) + IntToStr(Ord(S.Cycles));
    ExpectText(Got, Cases[I, 1], 'settings case ' + IntToStr(I));
  end;
end;

procedure TestPercent;
const
  Cases: array[0..6] of record Part, Whole: Int64; Text: string; end = (
    (Part: 0; Whole: 0; Text: '0.0'),
    (Part: 1; Whole: 3; Text: '33.3'),
    (Part: 2; Whole: 3; Text: '66.7'),
    (Part: 7; Whole: 7; Text: '100.0'),
    (Part: 5; Whole: 1000; Text: '0.5'),
    (Part: 4; Whole: 10000; Text: '0.0'),
    (Part: 3000000000000; Whole: 4000000000000; Text: '75.0'));
var
  I: Integer;
begin
  for I := Low(Cases) to High(Cases) do
    ExpectText(PercentText(Cases[I].Part, Cases[I].Whole), Cases[I].Text,
      'percent ' + IntToStr(Cases[I].Part) + '/' + IntToStr(Cases[I].Whole));
end;

procedure TestRecords;
var
  D: TRunData;
  Line, Tail, Numbers: string;
begin
  D.Run := 12;
  SetLength(D.Names, 2);
  D.Names[0].UnitName := 'U';
  D.Names[0].ClassName := '---';
  D.Names[0].MethodName := 'M';
  D.Names[1].UnitName := 'Unit1';
  D.Names[1].ClassName := 'TForm1';
  D.Names[1].MethodName := 'Calc(' + StringOfChar('x', 300) + ')';
  SetLength(D.Stats, 3);
  D.Stats[0].Calls := 1;
  D.Stats[0].SelfSum := 0;
  D.Stats[0].TotalSum := 0;
  D.Stats[1].Calls := 3;
  D.Stats[1].SelfSum := 6000;
  D.Stats[1].TotalSum := 27000;
  D.Stats[2].Calls := 2;
  D.Stats[2].SelfSum := 10;
  D.Stats[2].TotalSum := 10;

  Line := ResultRecord(D, 0, 100);
  Expect(Length(Line) >= 25, 'short record padded to 25 characters: "' + Line + '"');
  ExpectText(TrimRight(Line), '12;U;---;M;0.0;1;0;0;0;0;0.0', 'short record');

  Line := ResultRecord(D, 1, 60000);
  Tail := Copy(Line, Pos(';', Line) + 1, MaxInt);
  Expect(Length(Tail) <= MaxRecordTail, 'long record fits the reader: ' + IntToStr(Length(Tail)));
  Numbers := ';10.0;3;2000;6000;9000;27000;45.0';
  ExpectText(Copy(Line, Length(Line) - Length(Numbers) + 1, MaxInt), Numbers,
    'long record keeps its numbers');
  Expect(Pos('12;Unit1;TForm1;Calc(xxx', Line) = 1, 'long record keeps the start of the name');

  { a number without a list line }
  ExpectText(ResultRecord(D, 2, 10), '12;UNKNOWN;---;Method2;100.0;2;5;10;5;10;100.0',
    'unlisted method');
end;

procedure TestRunNumbers;
const
  { run header file text, next run number }
  Cases: array[0..4, 0..1] of string = (
    ('', '1'),
    ('1;2000;a'#10, '2'),
    ('1;2000;a'#10'3;2000;b'#10'2;2000;c'#10, '4'),
    ('junk'#10'  7;1;x'#10#10, '8'),
    ('1;2000;2026-01-01 10:00:00'#13#10'2;2000;x'#13#10, '3'));
var
  I: Integer;
  Path: string;
begin
  Path := Work + 'runs.tx2';
  for I := Low(Cases) to High(Cases) do
  begin
    if I = 0 then
      DeleteFile(Path)
    else
      WriteFile(Path, Cases[I, 0]);
    ExpectText(IntToStr(NextRunNumber(Path)), Cases[I, 1], 'next run, case ' + IntToStr(I));
  end;
end;

{ The readable report names the probe's cost and marks the methods that
  spend less time in themselves per call than that; without a known cost
  it does neither. }
procedure TestReportMarksShortMethods;
var
  D: TRunData;
  S: TProfSettings;
  Path, Text: string;
  Lines: TStringList;
  I: Integer;
  Cost: Int64;
  Probe, Leaf, Loop, Legend: Boolean;
begin
  FillChar(S, SizeOf(S), 0);
  S.Summary := True;
  S.Details := True;
  S.Cycles := True;
  D.Run := 1;
  D.MHz := 2000;
  D.Comment := 'now';
  SetLength(D.Names, 2);
  D.Names[0].UnitName := 'Tree';
  D.Names[0].ClassName := '---';
  D.Names[0].MethodName := 'Leaf';
  D.Names[1].UnitName := 'Tree';
  D.Names[1].ClassName := '---';
  D.Names[1].MethodName := 'Loop';
  SetLength(D.Stats, 2);
  D.Stats[0].Calls := 1000;
  D.Stats[0].SelfSum := 30000;      { 30 per call }
  D.Stats[0].TotalSum := 30000;
  D.Stats[1].Calls := 1;
  D.Stats[1].SelfSum := 500000;
  D.Stats[1].TotalSum := 530000;
  Path := Work + 'report.rpt';
  Lines := TStringList.Create;
  try
    for Cost in [0, 45] do
    begin
      D.ProbeCost := Cost;
      DeleteFile(Path);
      Expect(WriteReport(Path, D, S), 'report written, probe ' + IntToStr(Cost));
      Lines.LoadFromFile(Path);
      Probe := False;
      Leaf := False;
      Loop := False;
      Legend := False;
      for I := 0 to Lines.Count - 1 do
      begin
        Text := Lines[I];
        if Text = '  Probe per call: 45 cycles, taken out of every call' then
          Probe := True;
        if Pos('Tree-Leaf *', Text) > 0 then
          Leaf := True;
        if Pos('Tree-Loop *', Text) > 0 then
          Loop := True;
        if Pos('* less time in the method itself per call than the probe', Text) = 1 then
          Legend := True;
      end;
      Expect(Probe = (Cost > 0), 'probe line, probe ' + IntToStr(Cost) + ':'#10 + Lines.Text);
      Expect(Leaf = (Cost > 0), 'short method marked, probe ' + IntToStr(Cost) + ':'#10 + Lines.Text);
      Expect(not Loop, 'long method not marked, probe ' + IntToStr(Cost) + ':'#10 + Lines.Text);
      Expect(Legend = (Cost > 0), 'mark explained, probe ' + IntToStr(Cost) + ':'#10 + Lines.Text);
    end;
  finally
    Lines.Free;
  end;
end;

{ A result file that cannot be written is noted with its path and the
  system's reason, each file on its own; files that can be are not. }
procedure TestWriteFailures;
var
  D: TRunData;
  Stem: string;
begin
  D.Run := 1;
  D.MHz := 2000;
  D.Comment := 'now';
  D.ProbeCost := 0;
  SetLength(D.Names, 1);
  D.Names[0].UnitName := 'Tree';
  D.Names[0].ClassName := '---';
  D.Names[0].MethodName := 'Leaf';
  SetLength(D.Stats, 1);
  D.Stats[0].Calls := 1;
  D.Stats[0].SelfSum := 10;
  D.Stats[0].TotalSum := 10;
  WriteFailures := nil;
  Stem := Work + 'nowhere/prog';
  Expect(not WriteRun(Stem, D), 'a run into a missing directory fails');
  ExpectText(string.Join('|', WriteFailures),
    Stem + '.txt: No such file or directory|' + Stem + '.tx2: No such file or directory|' +
    Stem + '.nev: No such file or directory', 'failures noted');
  WriteFailures := nil;
  Expect(WriteRun(Work + 'prog', D), 'a run beside the program is written');
  Expect(Length(WriteFailures) = 0, 'nothing noted for files that were written');
end;

begin
  Work := IncludeTrailingPathDelimiter(GetCurrentDir);
  TestMethodLines;
  TestSettings;
  TestPercent;
  TestRecords;
  TestRunNumbers;
  TestReportMarksShortMethods;
  TestWriteFailures;
  WriteLn(Passed, ' passed, ', Failed, ' failed');
  if Failed > 0 then
    Halt(1);
end.
