{$IFDEF PROFILE} {$O-} {$ENDIF }
unit U;
interface
{$IFNDEF PROFILE}uses A, B;{$ENDIF} // main units
{$IFDEF PROFILE}uses A, B ,Meascore;{$ENDIF} // main units
implementation
procedure P;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(3); try;{$ENDIF}
{$IFDEF PROFILE}  Meascore.ProcessMessages; {$ENDIF}// idle
{$IFNDEF PROFILE}  Application.ProcessMessages; {$ENDIF}// idle
{$IFDEF PROFILE}except else Meascore.PomoExce; end; finally; Meascore.PomoExit(3); end; {$ENDIF}
end;
end.
