unit C;
interface
uses A;
implementation
procedure P; begin
  x := 1; end;
procedure Q;
begin Application.HandleMessage; end;
end.