program calls;

{ Calls every routine of Worker a known number of times. }

uses
{$IFNDEF PROFILE}  SysUtils, Worker;{$ENDIF}
{$IFDEF PROFILE} { Do NOT Delete ProfOnli !!! } {$ENDIF}
{$IFDEF PROFILE}  SysUtils, Worker ,Measlive ,Meascore;{$ENDIF}

const
  SpinCycles = 2000000;

var
  C: TCounter;
  I, S: Integer;
begin
  C := TCounter.Create;
  C.Run(3);
  S := 0;
  for I := 1 to 5 do
    S := AsmAdd(S, I);
  S := S + Fib(10);
  for I := 1 to 3 do
    Spin(SpinCycles);
  for I := 1 to 3 do
    try
      Raiser;
    except
      on E: Exception do
        S := S + 1;
    end;
  for I := 1 to 4 do
    S := S + EarlyExit(I);
  Blocky;
  Blocky;
  UsesAsmEarly;
  { 15 + 55 + 3 + (2 + 2 + 6 + 4) + ticks }
  WriteLn('sum=', S, ' ticks=', C.Count, ' total=', Total);
  C.Free;
end.
