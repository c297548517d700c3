unit mathcore;

{$mode objfpc}{$H+}

interface

function Square(X: Integer): Integer;

implementation

function Square(X: Integer): Integer;
begin
  Result := X * X;
end;

end.
