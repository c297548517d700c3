unit U;
interface
implementation
{$IFNDEF PROFILE}uses A;{$ENDIF}
{$IFDEF PROFILE}uses A ,Meascore;{$ENDIF}
procedure P;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(0); try;{$ENDIF}
  X;
{$IFDEF PROFILE}except else Meascore.PomoExce; end; finally; Meascore.PomoExit(0); end; {$ENDIF}
end;
procedure Q;
asm
  nop
end;
procedure R;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(2); try;{$ENDIF}
  Application.ProcessMessages;
{$IFDEF PROFILE}except else Meascore.PomoExce; end; finally; Meascore.PomoExit(2); end; {$ENDIF}
end;
initialization
{$IFDEF PROFILE}try; Meascore.PomoEnter(3); try;{$ENDIF}
  Y;
{$IFDEF PROFILE}except else Meascore.PomoExce; end; finally; Meascore.PomoExit(3); end; {$ENDIF}
end.
