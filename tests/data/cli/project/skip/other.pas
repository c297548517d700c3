unit Other;

interface

implementation

procedure NotMeasured;
begin
end;

end.
