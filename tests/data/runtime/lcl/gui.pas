unit Gui;

{ Hand-instrumented methods that wait in the event loop, with the
  Application calls replaced as instrumentation replaces them. }

interface

{$IFNDEF PROFILE}uses Forms;{$ENDIF}
{$IFDEF PROFILE}uses Forms ,Meascore;{$ENDIF}
{$IFDEF PROFILE} {$O-} {$ENDIF }

const
  Wait = 20000000;
  HandlerWork = 300000;
  OwnWork = 200000;

procedure Handler;
procedure Pump;
procedure PumpWithHandler;
function Ask: Integer;

implementation

procedure Handler;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  SpinCycles(HandlerWork);
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure Pump;
var
  I: Integer;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,1; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Application.OnIdle := nil;
  for I := 1 to 5 do
{$IFDEF PROFILE}    Meascore.ProcessMessages; {$ENDIF}
{$IFNDEF PROFILE}    Application.ProcessMessages; {$ENDIF}
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,1; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure PumpWithHandler;
var
  I: Integer;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,2; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Application.OnIdle := Handler;
  SpinCycles(OwnWork);
  for I := 1 to 3 do
  begin
{$IFDEF PROFILE}    Meascore.HandleMessage; {$ENDIF}
{$IFNDEF PROFILE}    Application.HandleMessage; {$ENDIF}
{$IFDEF PROFILE}    Meascore.ProcessMessages; {$ENDIF}
{$IFNDEF PROFILE}    Application.ProcessMessages; {$ENDIF}
  end;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,2; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

function Ask: Integer;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,3; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
{$IFDEF PROFILE}  Result := Meascore.AMessageBox('Continue?', 'Tickmeter', 41); {$ENDIF}
{$IFNDEF PROFILE}  Result := Application.MessageBox('Continue?', 'Tickmeter', 41); {$ENDIF}
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,3; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

end.
