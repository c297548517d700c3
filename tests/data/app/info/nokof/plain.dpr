program plain;
begin
end.
