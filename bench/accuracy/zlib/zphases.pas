{ The two phases of the zlib benchmark: deflate and inflate of 2 MiB of
  part text-like, part random bytes, through the Free Pascal zlib port
  (paszlib, copied from the Free Pascal sources when the benchmark runs). }
unit ZPhases;

{$mode delphi}

interface

procedure CompressPhase;
procedure DecompressPhase;

var
  Sink: Int64;

implementation

uses
  zbase, zcompres, zuncompr;

var
  Plain, Squeezed, Unpacked: array of Byte;
  SqueezedLen: LongInt;

procedure MakeInput;
var
  I: LongInt;
  X: LongWord;
begin
  SetLength(Plain, 2 * 1024 * 1024);
  X := 12345;
  for I := 0 to High(Plain) do
  begin
    X := X * 1103515245 + 12345;
    if (I and 255) < 200 then
      Plain[I] := Ord('a') + (X shr 16) mod 7
    else
      Plain[I] := (X shr 16) and 255;
  end;
end;

procedure CompressPhase;
var
  Len: LongWord;
begin
  MakeInput;
  SetLength(Squeezed, Length(Plain) + Length(Plain) div 100 + 64);
  Len := Length(Squeezed);
  if compress2(PByte(Squeezed), Len, PByte(Plain)^, Length(Plain), 6) <> Z_OK then
    Halt(2);
  SqueezedLen := Len;
  Sink := Sink + Len;
end;

procedure DecompressPhase;
var
  Len: LongWord;
  I: LongInt;
begin
  SetLength(Unpacked, Length(Plain));
  Len := Length(Unpacked);
  if uncompress(PByte(Unpacked), Len, PByte(Squeezed)^, SqueezedLen) <> Z_OK then
    Halt(3);
  for I := 0 to High(Plain) do
    if Plain[I] <> Unpacked[I] then
      Halt(4);
  Sink := Sink + Len;
end;

end.
