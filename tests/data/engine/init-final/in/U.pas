unit U;
interface
implementation
uses A;
procedure P;
begin
end;
initialization
  RegisterX;
finalization
  UnregisterX;
end.
