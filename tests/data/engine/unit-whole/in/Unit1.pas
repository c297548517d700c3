unit Unit1;

interface

uses SysUtils;

procedure Hello;

implementation

procedure Hello;
begin
  WriteLn('hi');
end;

end.
