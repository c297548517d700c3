program pomo;

{ Portable post-mortem statements: an exception leaves Fails and Middle,
  is caught in Top, and the program goes on; with the argument "crash" it
  is not caught. }

{$mode delphi}

uses
  SysUtils{$IFDEF PROFILE}, Meascore{$ENDIF};

procedure Fails;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(0); try;{$ENDIF}
  raise EConvertError.Create('bad number');
{$IFDEF PROFILE}except Meascore.PomoFail; raise; end; finally; Meascore.PomoExit(0); end; {$ENDIF}
end;

procedure Middle;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(1); try;{$ENDIF}
  Fails;
{$IFDEF PROFILE}except Meascore.PomoFail; raise; end; finally; Meascore.PomoExit(1); end; {$ENDIF}
end;

procedure Top;
begin
{$IFDEF PROFILE}try; Meascore.PomoEnter(2); try;{$ENDIF}
  if ParamStr(1) = 'crash' then
    Middle
  else
    try
      Middle;
    except
      on E: EConvertError do
        WriteLn('caught ', E.Message);
    end;
{$IFDEF PROFILE}except Meascore.PomoFail; raise; end; finally; Meascore.PomoExit(2); end; {$ENDIF}
end;

begin
  Top;
  WriteLn('finished');
end.
