unit U;
interface
uses A;
function Max(a, b: Integer): Integer; overload;
function Max(a, b: Double): Double; overload;
implementation
function Max(a, b: Integer): Integer; overload;
begin
end;
function Max(a, b: Double): Double; overload;
begin
end;
function Max(a, b, c: Integer): Integer; overload;
begin
end;
end.
