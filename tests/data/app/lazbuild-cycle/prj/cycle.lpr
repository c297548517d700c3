program cycle;

{$mode objfpc}{$H+}

uses
  Work, Tally;

begin
  WriteLn('sum of squares: ', SumOfSquares(200));
  WriteLn('tally: ', Count('the quick brown fox jumps over the lazy dog', 'o'));
  {$IFDEF FAST}WriteLn('fast mode');{$ENDIF}
  {$IFDEF TWICE}WriteLn('twice');{$ENDIF}
end.
