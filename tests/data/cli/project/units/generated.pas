// This unit is generated. //PROFILE-NO
unit Generated;
interface
implementation
procedure G;
begin
end;
end.