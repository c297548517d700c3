unit Deep;

{ Hand-instrumented routines that end the program from inside: by halt, or
  by an exception that nothing handles. }

interface

{$IFNDEF PROFILE}uses SysUtils;{$ENDIF}
{$IFDEF PROFILE}uses SysUtils ,Meascore;{$ENDIF}
{$IFDEF PROFILE} {$O-} {$ENDIF }

procedure Outer(const How: string);

implementation

procedure Inner(const How: string);
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  if How = 'halt' then
    Halt(3)
  else
    raise EAbort.Create('stopped from inside');
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure Outer(const How: string);
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,1; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Inner(How);
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,1; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

end.
