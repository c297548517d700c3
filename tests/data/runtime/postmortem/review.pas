unit Review;

{ Post-mortem statements by hand. The exit statement's handler is written
  "except on TObject do", the form Free Pascal accepts for a handler that
  catches everything; PomoExce raises the exception again either way. }

interface

{$IFNDEF PROFILE}uses SysUtils;{$ENDIF}
{$IFDEF PROFILE}uses SysUtils ,Meascore;{$ENDIF}
{$IFDEF PROFILE} {$O-} {$ENDIF }

var
  { "" handles the exception, "crash" lets it escape, "halt" ends inside,
    "many" makes more events than the trace keeps }
  Mode: string;

  TinyCalls: Integer;

procedure Top;

implementation

procedure Fails;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(0); try;{$ENDIF}
  if Mode = 'halt' then
    Halt(4);
  raise EConvertError.Create('bad number');
{$IFDEF PROFILE}except on TObject do Meascore.PomoExce; end; finally; Meascore.PomoExit(0); end; {$ENDIF}
end;

procedure Middle;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(1); try;{$ENDIF}
  Fails;
{$IFDEF PROFILE}except on TObject do Meascore.PomoExce; end; finally; Meascore.PomoExit(1); end; {$ENDIF}
end;

procedure Tiny;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(3); try;{$ENDIF}
  Inc(TinyCalls);
{$IFDEF PROFILE}except on TObject do Meascore.PomoExce; end; finally; Meascore.PomoExit(3); end; {$ENDIF}
end;

procedure Top;
var
  I: Integer;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(2); try;{$ENDIF}
  if Mode = 'many' then
    for I := 1 to 3000 do
      Tiny
  else if Mode <> '' then
    Middle
  else
    try
      Middle;
    except
      on E: EConvertError do
        WriteLn('caught ', E.Message);
    end;
{$IFDEF PROFILE}except on TObject do Meascore.PomoExce; end; finally; Meascore.PomoExit(2); end; {$ENDIF}
end;

end.
