{$IFDEF PROFILE} {$O-} {$ENDIF }
unit V;
{$OPTIMIZATION ON}
interface
{$IFNDEF PROFILE}uses A;{$ENDIF}
{$IFDEF PROFILE}uses A ,Meascore;{$ENDIF}
{$IFDEF PROFILE} {$O-} {$ENDIF }
implementation
end.
