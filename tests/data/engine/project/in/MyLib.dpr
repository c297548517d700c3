library MyLib;

uses
  SysUtils;

exports X;

begin
  Application.Run;
end.
