unit Pool;

{ Hand-instrumented work done by the main thread and by worker threads. }

interface

{$IFNDEF PROFILE}uses Classes, SysUtils;{$ENDIF}
{$IFDEF PROFILE}uses Classes, SysUtils ,Meascore;{$ENDIF}
{$IFDEF PROFILE} {$O-} {$ENDIF }

const
  WorkPerThread = 200;
  WorkerCount = 3;

type
  TWorker = class(TThread)
  protected
    procedure Execute; override;
  end;

procedure Work;
procedure Batch;

var
  Sum: Integer;

implementation

procedure Work;
var
  I: Integer;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  for I := 1 to 50 do
    InterlockedIncrement(Sum);
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure Batch;
var
  I: Integer;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,1; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  for I := 1 to WorkPerThread do
    Work;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,1; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure TWorker.Execute;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,2; mov eax,self; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Batch;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,2; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

end.
