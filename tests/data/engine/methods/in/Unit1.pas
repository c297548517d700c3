unit Unit1;

interface

uses Classes;

type
  TForm1 = class(TObject)
    procedure Button1Click(Sender: TObject);
  end;
  TProc = procedure(x: Integer);

implementation

var
  x: function: Boolean;

procedure X; forward;
procedure Y; external 'libc.so';
procedure Z; assembler;
asm
  nop
end;

procedure TForm1.Button1Click(Sender: TObject);
type
  TPair = record
    a, b: Integer;
  end;
begin
  Caption := 'x';
end;

function Max(a, b: Integer): Integer;
begin Result := a;
  if b > a then Result := b; end;

procedure A; begin end;

  procedure B; begin
  X;
end;

procedure X;
begin
end;

end.
