unit Util;

interface

function Max(a, b: Integer): Integer; overload;
function Max(a, b: Double): Double; overload;

implementation

{$I defs.inc}

function Max(a, b: Integer): Integer;
begin
  if a > b then
    Result := a
  else
    Result := b;
end;

function Max(a, b: Double): Double;
begin
  if a > b then Result := a else Result := b;
end;

end.
