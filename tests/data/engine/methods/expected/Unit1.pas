unit Unit1;

interface

{$IFNDEF PROFILE}uses Classes;{$ENDIF}
{$IFDEF PROFILE}uses Classes ,Meascore;{$ENDIF}

type
  TForm1 = class(TObject)
    procedure Button1Click(Sender: TObject);
  end;
  TProc = procedure(x: Integer);

implementation

var
  x: function: Boolean;

procedure X; forward;
procedure Y; external 'libc.so';
procedure Z; assembler;
asm
  nop
end;

procedure TForm1.Button1Click(Sender: TObject);
type
  TPair = record
    a, b: Integer;
  end;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,0; mov eax,self; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  Caption := 'x';
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,0; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

function Max(a, b: Integer): Integer;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,1; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
      Result := a;
  if b > a then Result := b; 
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,1; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
                             end;

procedure A; begin end;

  procedure B;
  begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,2; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
  X;
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,2; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

procedure X;
begin
{$IFDEF PROFILE}asm DW 310FH; call Meascore.ProfStop; end; Try; asm mov edx,3; xor eax,eax; call Meascore.ProfEnter; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; {$ENDIF}
{$IFDEF PROFILE}finally; asm DW 310FH; mov ecx,3; call Meascore.ProfExit; mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end; {$ENDIF}
end;

end.
