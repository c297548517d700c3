unit M;
interface
implementation
uses A;
procedure P; case
begin
end;
procedure Q;
begin
  Application.ProcessMessages; end;
finalization
finalization
  X;
end.
