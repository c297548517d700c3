program many;

{ Threads that come and go: many more over the run than the process may
  have files open, one after another, each calling measured methods. Then
  the program opens a file of its own. The thread count is the first
  argument (300 without one); with "peak" as the second, it also prints
  its peak resident memory in KB. }

{$mode delphi}

uses
  cthreads, SysUtils{$IFDEF PROFILE}, Measlive, Meascore{$ENDIF};

var
  Total: LongInt = 0;

procedure Work;
begin
{$IFDEF PROFILE}Meascore.ProfIn(0); Try; {$ENDIF}
  InterlockedIncrement(Total);
{$IFDEF PROFILE}finally; Meascore.ProfOut(0); end; {$ENDIF}
end;

function Worker(P: Pointer): PtrInt;
begin
{$IFDEF PROFILE}Meascore.ProfIn(1); Try; {$ENDIF}
  Work;
  Result := 0;
{$IFDEF PROFILE}finally; Meascore.ProfOut(1); end; {$ENDIF}
end;

function PeakKB: string;
var
  F: TextFile;
  L: string;
begin
  Result := '?';
  AssignFile(F, '/proc/self/status');
  {$I-}
  Reset(F);
  {$I+}
  if IOResult <> 0 then
    Exit;
  while not Eof(F) do
  begin
    ReadLn(F, L);
    if Copy(L, 1, 6) = 'VmHWM:' then
      Result := Trim(StringReplace(Copy(L, 7, MaxInt), 'kB', '', []));
  end;
  CloseFile(F);
end;

var
  I, Count: Integer;
  T: TThreadID;
  F: TextFile;
begin
  Count := StrToIntDef(ParamStr(1), 300);
  for I := 1 to Count do
  begin
    T := BeginThread(@Worker, nil);
    WaitForThreadTerminate(T, 0);
    CloseThread(T);
  end;
  WriteLn('threads=', Total);
  AssignFile(F, 'many.dpr');
  {$I-}
  Reset(F);
  {$I+}
  if IOResult = 0 then
  begin
    WriteLn('open ok');
    CloseFile(F);
  end
  else
    WriteLn('open failed');
  if ParamStr(2) = 'peak' then
    WriteLn('peak=', PeakKB);
end.
