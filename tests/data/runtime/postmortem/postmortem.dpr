program postmortem;

{ The project file of a post-mortem build gets no runtime units. }

uses
  Review;

begin
  Mode := ParamStr(1);
  Top;
  WriteLn('finished');
end.
