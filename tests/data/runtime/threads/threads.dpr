program threads;

uses
{$IFNDEF PROFILE}  cthreads, Classes, Pool;{$ENDIF}
{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}
{$IFDEF PROFILE}  cthreads, Classes, Pool ,Measlive ,Meascore;{$ENDIF}

var
  Workers: array[1..WorkerCount] of TWorker;
  I: Integer;
begin
  for I := 1 to WorkerCount do
    Workers[I] := TWorker.Create(False);
  Batch;
  for I := 1 to WorkerCount do
  begin
    Workers[I].WaitFor;
    Workers[I].Free;
  end;
  WriteLn('sum=', Sum);
end.
