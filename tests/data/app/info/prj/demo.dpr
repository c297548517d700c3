program demo;

uses
  Unit1 in 'units/unit1.pas';

begin
end.
