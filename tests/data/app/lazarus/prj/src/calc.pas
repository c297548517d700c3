unit calc;

{$mode objfpc}{$H+}

interface

function Add(A, B: Integer): Integer;

implementation

{$I calc.inc}

function Add(A, B: Integer): Integer;
begin
  Result := A + B + Bias;
end;

end.
