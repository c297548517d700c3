unit U;
interface
uses A, B; // main units
implementation
procedure P;
begin
  Application.ProcessMessages; // idle
end;
end.
