unit U;
interface
implementation
uses A;
//PROFILE-NO
procedure Skipped;
begin
{$IFDEF PROFILE}old entry{$ENDIF}
end;
//PROFILE-YES
//PROFILE-ACTIVATE
procedure Marked;
begin
end;
procedure Plain;
begin
end;
end.
