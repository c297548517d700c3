program P2;
  uses
    A;
begin
  Application.Run;
end.
