program kinds;
{ Every kind of routine that Free Pascal takes, in the modes fpc, objfpc and
  delphi, with a configuration include file that decides which branches are
  compiled. Prints a fixed text. }

uses
  kindsfpc, kindsobjfpc, kindsdelphi;

{$I kindscfg.inc}

{$IFDEF KINDS_VERBOSE}
procedure Report(const S: string);
begin
  WriteLn('report: ', S);
end;
{$ELSE}
procedure Report(const S: string);
begin
  WriteLn(S);
end;
{$ENDIF}

begin
  Report('fpc ' + FpcKinds);
  Report('objfpc ' + ObjFpcKinds);
  Report('delphi ' + DelphiKinds);
end.
