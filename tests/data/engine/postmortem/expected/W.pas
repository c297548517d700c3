unit W;

interface

{$IFNDEF PROFILE}uses SysUtils;{$ENDIF}
{$IFDEF PROFILE}uses SysUtils ,Meascore;{$ENDIF}

procedure Hello;

implementation

procedure Hello;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(4); try;{$ENDIF}
  WriteLn('hi');
{$IFDEF PROFILE}except else Meascore.PomoExce; end; finally; Meascore.PomoExit(4); end; {$ENDIF}
end;

end.
