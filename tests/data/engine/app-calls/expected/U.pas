unit U;
interface
implementation
{$IFNDEF PROFILE}uses QForms;{$ENDIF}
{$IFDEF PROFILE}uses QForms ,Meascore;{$ENDIF}
procedure P;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
{$IFDEF PROFILE}  Meascore.ProcessMessages; {$ENDIF}// idle
{$IFNDEF PROFILE}  Application.ProcessMessages; {$ENDIF}// idle
{$IFDEF PROFILE}  Meascore.HandleMessage;{$ENDIF}
{$IFNDEF PROFILE}  Application.HandleMessage;{$ENDIF}
{$IFDEF PROFILE}  Meascore.AMessageBox('a', 'b', 0);{$ENDIF}
{$IFNDEF PROFILE}  Application.MessageBox('a', 'b', 0);{$ENDIF}
  x := 'Application.ProcessMessages';
{$IFDEF PROFILE}  Meascore.ProcessMessages; {$ENDIF}
{$IFNDEF PROFILE}  Application.ProcessMessages; {$ENDIF}
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
                               end;
end.
