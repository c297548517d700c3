unit V;
interface
implementation
{$IFNDEF PROFILE}uses A;{$ENDIF}
{$IFDEF PROFILE}uses A ,Meascore;{$ENDIF}
initialization
  begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,3; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
        Init;
    Init2; 
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,3; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;
  After;
finalization
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,4; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  try
    Done;
  except
  end;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,4; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end.
