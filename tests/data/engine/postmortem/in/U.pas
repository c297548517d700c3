unit U;
interface
implementation
uses A;
procedure P;
begin
  X;
end;
procedure Q;
asm
  nop
end;
procedure R;
begin
  Application.ProcessMessages;
end;
initialization
  Y;
end.
