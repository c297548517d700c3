unit U;
interface
implementation
{$IFDEF PROFILE}USES Meascore;{$ENDIF}
procedure TForm1.
  Button1Click;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; mov eax,self; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;
end.
