program graph;

{ A known call tree. Main thread:
    Top
      A (2)      Leaf (2), Twice (2)   Leaf (4)
      B          Leaf                  (exits early)
      Fib(4)     Fib (2)  Fib (2)  Fib (4)  ... one node per depth
      Catcher    Thrower (3)           Leaf (3), each Thrower raising
  Worker thread: Execute, Work, Leaf (2). }

{$mode delphi}

uses
  cthreads, SysUtils, Tree{$IFDEF PROFILE}, Measlive, Meascore{$ENDIF};

begin
  Top;
  WriteLn('result=', Tree.Result);
end.
