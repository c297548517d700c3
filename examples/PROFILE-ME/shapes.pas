unit Shapes;

{ The example's main unit: a few classes and the workbench that runs them. }

interface

uses
  SysUtils, Numbers;

type
  TShape = class
  private
    FName: string;
  public
    constructor Create(const AName: string);
    function Area: Double; virtual; abstract;
    property Name: string read FName;
  end;

  TCircle = class(TShape)
  private
    FRadius: Double;
  public
    constructor Create(ARadius: Double);
    function Area: Double; override;
  end;

  TRectangle = class(TShape)
  private
    FWidth, FHeight: Double;
  public
    constructor Create(AWidth, AHeight: Double);
    function Area: Double; override;
  end;

  TWorkbench = class
  private
    FShapes: array of TShape;
    FNumbers: TIntArray;
    FPrimes: Integer;
    FArea: Double;
    FChecksum: Int64;
    procedure ClearShapes;
  public
    destructor Destroy; override;
    procedure BuildShapes(Count: Integer);
    function TotalArea: Double;
    procedure SortMany(Count: Integer);
    procedure FindPrimes(Limit: Integer);
    procedure Run(Scale: Integer);
    function Report: string;
  end;

implementation

constructor TShape.Create(const AName: string);
begin
  inherited Create;
  FName := AName;
end;

constructor TCircle.Create(ARadius: Double);
begin
  inherited Create('circle');
  FRadius := ARadius;
end;

function TCircle.Area: Double;
begin
  Result := Pi * FRadius * FRadius;
end;

constructor TRectangle.Create(AWidth, AHeight: Double);
begin
  inherited Create('rectangle');
  FWidth := AWidth;
  FHeight := AHeight;
end;

function TRectangle.Area: Double;
begin
  Result := FWidth * FHeight;
end;

destructor TWorkbench.Destroy;
begin
  ClearShapes;
  inherited Destroy;
end;

procedure TWorkbench.ClearShapes;
var
  I: Integer;
begin
  for I := 0 to High(FShapes) do
    FShapes[I].Free;
  FShapes := nil;
end;

procedure TWorkbench.BuildShapes(Count: Integer);
var
  I: Integer;
begin
  ClearShapes;
  SetLength(FShapes, Count);
  for I := 0 to Count - 1 do
    if Odd(I) then
      FShapes[I] := TCircle.Create(Square(I mod 100) / 1000)
    else
      FShapes[I] := TRectangle.Create(I mod 7 + 1, I mod 5 + 1);
end;

function TWorkbench.TotalArea: Double;
var
  I: Integer;
begin
  Result := 0;
  for I := 0 to High(FShapes) do
    Result := Result + Max(FShapes[I].Area, 0.0);
end;

procedure TWorkbench.SortMany(Count: Integer);
begin
  FNumbers := RandomNumbers(Count);
  SortNumbers(FNumbers);
end;

procedure TWorkbench.FindPrimes(Limit: Integer);
begin
  FPrimes := CountPrimes(Limit);
end;

procedure TWorkbench.Run(Scale: Integer);
var
  I: Integer;
begin
  BuildShapes(2000 * Scale);
  FArea := TotalArea;
  SortMany(20000 * Scale);
  FindPrimes(10000 * Scale);
  FChecksum := 0;
  //PROFILE-BEGIN:Checksum
  for I := 0 to High(FNumbers) do
    FChecksum := (FChecksum * 31 + Max(FNumbers[I], 0)) mod 1000000007;
  //PROFILE-END
end;

function TWorkbench.Report: string;
begin
  Result := Format('%d shapes, area %.1f; %d numbers sorted, checksum %d; %d primes',
    [Length(FShapes), FArea, Length(FNumbers), FChecksum, FPrimes]);
end;

end.
