program prj;

begin
end.
