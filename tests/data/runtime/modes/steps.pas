unit Steps;

{ Hand-instrumented steps of a run: which of them are measured depends on
  AUTOSTART and on the calls of ProfActivate and ProfDeactivate. }

interface

{$IFNDEF PROFILE}uses SysUtils;{$ENDIF}
{$IFDEF PROFILE}uses SysUtils ,Meascore;{$ENDIF}
{$IFDEF PROFILE} {$O-} {$ENDIF }

procedure Before;
procedure Trigger;
procedure After;
procedure Between;
procedure Late;

var
  Done: Integer;

implementation

procedure Before;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Inc(Done);
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure Trigger;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,1; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Inc(Done);
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,1; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure After;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,2; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Inc(Done);
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,2; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure Between;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,3; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Inc(Done);
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,3; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure Late;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,4; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Inc(Done);
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,4; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

end.
