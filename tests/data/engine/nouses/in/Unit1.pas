unit Unit1;
interface
uses SysUtils, Classes;
implementation
procedure P;
begin
end;
end.
