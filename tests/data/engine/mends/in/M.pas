unit M;
interface
  FCauses: Integer;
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
