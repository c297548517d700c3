unit U;
interface
implementation
procedure TForm1.
  Button1Click;
begin
end;
end.
