{ The phases of the JSON benchmark, over the Free Pascal JSON units
  (fcl-json, copied from the Free Pascal sources when the benchmark runs):
  build a document of 15,000 records as text, parse it into a tree, walk
  the tree, and look up paths in every record. }
unit JPhases;

{$mode delphi}

interface

procedure BuildPhase;
procedure ParsePhase;
procedure WalkPhase;
procedure QueryPhase;

var
  Sink: Int64;

implementation

uses
  SysUtils, Classes, fpjson, jsonparser;

var
  Text: string;
  Doc: TJSONData;

procedure BuildPhase;
var
  B: TStringList;
  I: Integer;
begin
  B := TStringList.Create;
  try
    B.Add('[');
    for I := 1 to 15000 do
      B.Add(Format('{"id":%d,"name":"item %d","price":%d.%.2d,"tags":["a%d","b","c"],' +
        '"nested":{"x":%d,"y":[%d,%d,%d],"ok":%s}}%s',
        [I, I, I mod 977, I mod 100, I mod 13, I * 3, I, I + 1, I + 2,
         BoolToStr(Odd(I), 'true', 'false'), Copy(',', 1, Ord(I < 15000))]));
    B.Add(']');
    Text := B.Text;
  finally
    B.Free;
  end;
  Sink := Sink + Length(Text);
end;

procedure ParsePhase;
begin
  Doc := GetJSON(Text);
  Sink := Sink + Doc.Count;
end;

function SumNumbers(D: TJSONData): Double;
var
  I: Integer;
begin
  Result := 0;
  case D.JSONType of
    jtNumber:
      Result := D.AsFloat;
    jtArray, jtObject:
      for I := 0 to D.Count - 1 do
        Result := Result + SumNumbers(D.Items[I]);
  end;
end;

procedure WalkPhase;
var
  R: Integer;
begin
  for R := 1 to 10 do
    Sink := Sink + Round(SumNumbers(Doc));
end;

procedure QueryPhase;
var
  I, R: Integer;
  Item: TJSONData;
begin
  for R := 1 to 5 do
    for I := 0 to Doc.Count - 1 do
    begin
      Item := Doc.Items[I];
      Sink := Sink + Item.FindPath('nested.y[1]').AsInteger +
        Length(Item.FindPath('name').AsString);
    end;
  Doc.Free;
end;

end.
