program demo;

{$mode objfpc}{$H+}

uses
  calc, mathcore;

procedure Greet;
begin
  WriteLn('sum ', Add(2, 3));
end;

begin
  Greet;
  WriteLn('square ', Square(4));
end.
