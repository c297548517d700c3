unit kindsdelphi;
{$mode delphi}

interface

function DelphiKinds: string;

implementation

uses
  SysUtils, kindsobjfpc;

type
  TStack<T> = class
  private
    FItems: array of T;
  public
    procedure Push(const Item: T);
    function Pop: T;
    function Size: Integer;
  end;

  ENotFound = class(Exception);
  TIntPair = TPair<Integer>;

procedure TStack<T>.Push(const Item: T);
begin
  SetLength(FItems, Length(FItems) + 1);
  FItems[High(FItems)] := Item;
end;

function TStack<T>.Pop: T;
begin
  Result := FItems[High(FItems)];
  SetLength(FItems, Length(FItems) - 1);
end;

function TStack<T>.Size: Integer;
begin
  Result := Length(FItems);
end;

function Find(const S: string; C: Char): Integer;
begin
  Result := Pos(C, S);
  if Result = 0 then
    raise ENotFound.Create('no ' + C);
end;

function Deep(N: Integer): Integer;
begin
  if N = 0 then
    raise ENotFound.Create('bottom');
  Result := Deep(N - 1);
end;

function Unwound: string;
begin
  try
    Deep(5);
    Result := 'not raised';
  except
    on E: ENotFound do
      Result := E.Message;
  end;
end;

function Fib(N: Integer): Integer;
begin
  if N < 2 then
    Exit(N);
  Result := Fib(N - 1) + Fib(N - 2);
end;

function PairText: string;
var
  P, Q: TIntPair;
begin
  P := TIntPair.Create;
  P.First := 1;
  P.Second := 2;
  Q := P.Swapped;
  Result := IntToStr(Q.First) + IntToStr(Q.Second);
  Q.Free;
  P.Free;
end;

function DelphiKinds: string;
var
  S: TStack<Integer>;
begin
  S := TStack<Integer>.Create;
  try
    S.Push(Fib(10));
    S.Push(Find('abc', 'c'));
    Result := IntToStr(S.Pop) + ' ' + IntToStr(S.Pop) + ' ' + IntToStr(S.Size) + ' ' + Unwound + ' ' + PairText;
  finally
    S.Free;
  end;
end;

end.
