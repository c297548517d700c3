unit Unit1;
interface
implementation
{$IFNDEF PROFILE}uses SysUtils;{$ENDIF}
{$IFDEF PROFILE}uses SysUtils ,Meascore;{$ENDIF}

procedure TForm1.Calc;
  procedure Sub;
  begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; mov eax,self; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
    //PROFILE-BEGIN:Inner
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,1; mov eax,self; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
    Beep;
    //PROFILE-END
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,1; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
  end;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,2; mov eax,self; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Sub;
  //PROFILE-BEGIN:Loop1
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,3; mov eax,self; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Sub;
  //PROFILE-END
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,3; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,2; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

end.
