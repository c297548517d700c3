unit Tally;

{$mode objfpc}{$H+}

interface

function Count(const Text: string; C: Char): Integer;

implementation

function Count(const Text: string; C: Char): Integer;
var
  I: Integer;
begin
  Result := 0;
  for I := 1 to Length(Text) do
    if Text[I] = C then
      Inc(Result);
end;

end.
