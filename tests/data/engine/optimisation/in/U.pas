unit U;
interface
uses A;
implementation
{$O+}
procedure P;
begin
end;
end.
