unit U;
interface
implementation
uses QForms;
procedure P;
begin
  Application.ProcessMessages; // idle
  Application.HandleMessage;
  Application.MessageBox('a', 'b', 0);
  x := 'Application.ProcessMessages';
  Application.ProcessMessages; end;
end.
