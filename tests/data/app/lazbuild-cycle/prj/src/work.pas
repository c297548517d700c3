unit Work;

{$mode objfpc}{$H+}

interface

uses
  SysUtils;

function SumOfSquares(N: Integer): Int64;

implementation

type
  TSquarer = class
    function Square(X: Integer): Int64;
  end;

function TSquarer.Square(X: Integer): Int64;
begin
  Result := Int64(X) * X;
end;

function SumOfSquares(N: Integer): Int64;
var
  S: TSquarer;
  I: Integer;

  procedure Add(V: Int64);
  begin
    Result := Result + V;
  end;

begin
  Result := 0;
  S := TSquarer.Create;
  try
    for I := 1 to N do
      Add(S.Square(I));
  finally
    S.Free;
  end;
end;

end.