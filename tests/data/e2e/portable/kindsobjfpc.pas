unit kindsobjfpc;
{$mode objfpc}{$H+}
{$modeswitch advancedrecords}

interface

uses
  Classes;

type
  { Specialized in another unit too: its methods' statements must reach
    the runtime from there. }
  generic TPair<T> = class
  public
    First, Second: T;
    function Swapped: TPair;
  end;

function ObjFpcKinds: string;

implementation

uses
  SysUtils;

function TPair.Swapped: TPair;
begin
  Result := TPair.Create;
  Result.First := Second;
  Result.Second := First;
end;

type
  TVec = record
    X, Y: Integer;
    function Len2: Integer;
    class operator + (const A, B: TVec): TVec;
    class function Make(AX, AY: Integer): TVec; static;
  end;

  generic TBox<T> = class
  private
    FValue: T;
  public
    constructor Create(const AValue: T);
    function Get: T;
  end;

  TShape = class
  public
    function Area: Integer; virtual;
    class function Kind: string; virtual;
    class function Count: Integer; static;
  end;

  TSquare = class(TShape)
  public
    Side: Integer;
    constructor Create(ASide: Integer);
    destructor Destroy; override;
    function Area: Integer; override;
    class function Kind: string; override;
  end;

  TIntBox = specialize TBox<Integer>;

var
  Made: Integer = 0;

function TVec.Len2: Integer;
begin
  Result := X * X + Y * Y;
end;

class operator TVec.+(const A, B: TVec): TVec;
begin
  Result.X := A.X + B.X;
  Result.Y := A.Y + B.Y;
end;

class function TVec.Make(AX, AY: Integer): TVec;
begin
  Result.X := AX;
  Result.Y := AY;
end;

constructor TBox.Create(const AValue: T);
begin
  FValue := AValue;
end;

function TBox.Get: T;
begin
  Result := FValue;
end;

function TShape.Area: Integer;
begin
  Result := 0;
end;

class function TShape.Kind: string;
begin
  Result := 'shape';
end;

class function TShape.Count: Integer;
begin
  Result := Made;
end;

constructor TSquare.Create(ASide: Integer);
begin
  inherited Create;
  Side := ASide;
  Inc(Made);
end;

destructor TSquare.Destroy;
begin
  Dec(Made);
  inherited Destroy;
end;

function TSquare.Area: Integer;
begin
  Result := Side * Side;
end;

class function TSquare.Kind: string;
begin
  Result := 'square';
end;

function Sum(const Values: array of Integer): Integer;

  function Add(A, B: Integer): Integer;
  begin
    Result := A + B;
  end;

var
  V: Integer;
begin
  Result := 0;
  for V in Values do
    Result := Add(Result, V);
end;

function ObjFpcKinds: string;
var
  S: TShape;
  B: TIntBox;
  V: TVec;
begin
  S := TSquare.Create(3);
  B := TIntBox.Create(5);
  try
    V := TVec.Make(1, 2) + TVec.Make(2, 2);
    Result := Format('%d %s %d %d %d %d', [S.Area, S.Kind, TShape.Count, B.Get, V.Len2,
      Sum([1, 2, 3])]);
  finally
    B.Free;
    S.Free;
  end;
end;

end.
