program many;

{ Threads that come and go: many more over the run than the process may
  have files open, one after another, each calling measured methods. Then
  the program opens a file of its own. }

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

var
  I: Integer;
  T: TThreadID;
  F: TextFile;
begin
  for I := 1 to 300 do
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
end.
