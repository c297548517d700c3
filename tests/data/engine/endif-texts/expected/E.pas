unit E;
interface
{$IFNDEF PROFILE}uses SysUtils;{$ENDIF}
{$IFDEF PROFILE}uses SysUtils ,Meascore;{$ENDIF}
 // {$ENDIF} stays in this comment
implementation
procedure P;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
{$IFDEF PROFILE}  Meascore.ProcessMessages{$ENDIF}
{$IFNDEF PROFILE}  Application.ProcessMessages{$ENDIF}{{$ENDIF} stays in this comment};
  {$IFDEF X}
{$IFDEF PROFILE}  Y;{$ENDIF} Meascore.HandleMessage;{$ENDIF}
{$IFNDEF PROFILE}  Y;{$ENDIF} Application.HandleMessage;{$ENDIF}
{$IFDEF PROFILE}  Meascore.AMessageBox('{', 'b', 0); {$ENDIF}// {$ENDIF}
{$IFNDEF PROFILE}  Application.MessageBox('{', 'b', 0); {$ENDIF}// {$ENDIF}
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;
end.
