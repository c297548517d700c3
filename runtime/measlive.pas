{ Measlive: the online operation of a measured program.

  Instrumentation puts a call of ProfOnlineOperation before the main loop
  of a profiled program (Application.Run). In a window program it would
  open a small window to switch measurement on and off while the program
  runs. This runtime serves console programs, which have no such window:
  ProfOnlineOperation does nothing, and measurement is switched by the
  AUTOSTART setting and by Meascore.ProfActivate and ProfDeactivate. }
unit Measlive;

{$mode delphi}

interface

{ Does nothing (see the unit comment). }
procedure ProfOnlineOperation;

implementation

procedure ProfOnlineOperation;
begin
end;

end.
