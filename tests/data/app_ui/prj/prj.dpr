program prj;

uses
  calc in 'calc.pas';

begin
  WriteLn(Twice(21));
end.
