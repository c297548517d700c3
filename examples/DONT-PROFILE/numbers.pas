unit Numbers;

{ Number crunching for the example: primes, sorting, overloaded functions. }

interface

uses
  SysUtils;

type
  TIntArray = array of Integer;

function Max(A, B: Integer): Integer; overload;
function Max(A, B: Double): Double; overload;
function IsPrime(N: Integer): Boolean;
function CountPrimes(Limit: Integer): Integer;
procedure SortNumbers(var A: TIntArray);
function RandomNumbers(Count: Integer): TIntArray;
function Square(N: Integer): Integer;
{ Microseconds on a monotonic clock, for timing by hand. }
function Microseconds: Int64;

implementation

{$IFDEF UNIX}
uses
  Unix, BaseUnix;
{$ENDIF}

const
  TableSize = 1024;

var
  Squares: array of Integer;

function Max(A, B: Integer): Integer;
begin
  if A > B then
    Result := A
  else
    Result := B;
end;

function Max(A, B: Double): Double;
begin
  if A > B then
    Result := A
  else
    Result := B;
end;

function IsPrime(N: Integer): Boolean;
var
  D: Integer;
begin
  Result := N > 1;
  D := 2;
  while Result and (D * D <= N) do
  begin
    if N mod D = 0 then
      Result := False;
    Inc(D);
  end;
end;

function CountPrimes(Limit: Integer): Integer;
var
  N: Integer;
begin
  Result := 0;
  for N := 2 to Limit do
    if IsPrime(N) then
      Inc(Result);
end;

procedure SortNumbers(var A: TIntArray);

  { Sorts A[L..R] in place. }
  procedure QuickSort(L, R: Integer);
  var
    I, J, Pivot, T: Integer;
  begin
    I := L;
    J := R;
    Pivot := A[(L + R) div 2];
    repeat
      while A[I] < Pivot do
        Inc(I);
      while A[J] > Pivot do
        Dec(J);
      if I <= J then
      begin
        T := A[I];
        A[I] := A[J];
        A[J] := T;
        Inc(I);
        Dec(J);
      end;
    until I > J;
    if L < J then
      QuickSort(L, J);
    if I < R then
      QuickSort(I, R);
  end;

begin
  if Length(A) > 1 then
    QuickSort(0, High(A));
end;

function RandomNumbers(Count: Integer): TIntArray;
var
  I: Integer;
  Seed: Cardinal;
begin
  Result := nil;
  SetLength(Result, Count);
  Seed := 12345;
  for I := 0 to Count - 1 do
  begin
    Seed := Seed * 1103515245 + 12345;
    Result[I] := Integer((Seed shr 8) and $FFFFFF);
  end;
end;

function Square(N: Integer): Integer;
begin
  if (N >= 0) and (N < TableSize) then
    Result := Squares[N]
  else
    Result := N * N;
end;

function Microseconds: Int64;
{$IFDEF UNIX}
var
  T: TTimeVal;
begin
  fpgettimeofday(@T, nil);
  Result := Int64(T.tv_sec) * 1000000 + T.tv_usec;
end;
{$ELSE}
begin
  Result := GetTickCount64 * 1000;
end;
{$ENDIF}

procedure FillSquares;
var
  I: Integer;
begin
  SetLength(Squares, TableSize);
  for I := 0 to TableSize - 1 do
    Squares[I] := I * I;
end;

initialization
  FillSquares;

finalization
  Squares := nil;

end.
