library MyLib;

uses
{$IFNDEF PROFILE}  SysUtils;{$ENDIF}
{$IFDEF PROFILE}  SysUtils ,Meascore;{$ENDIF}

exports X;

begin
  Application.Run;
end.
