unit E;
interface
uses SysUtils; // {$ENDIF} stays in this comment
implementation
procedure P;
begin
  Application.ProcessMessages{{$ENDIF} stays in this comment};
  {$IFDEF X}
  Y;{$ENDIF} Application.HandleMessage;
  Application.MessageBox('{', 'b', 0); // {$ENDIF}
end;
end.
