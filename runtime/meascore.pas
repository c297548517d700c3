{ Meascore: the measurement core that instrumented methods call.

  Every measured method starts with
      asm DW 310FH; call Meascore.ProfStop; end; Try;
      asm mov edx,N; mov eax,self; call Meascore.ProfEnter;
          mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end;
  and ends with
      finally; asm DW 310FH; mov ecx,N; call Meascore.ProfExit;
          mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end;

  Both halves read the time-stamp counter (DW 310FH is RDTSC) before they
  call in and again after they return. The first reading reaches ProfStop or
  ProfExit in EDX:EAX; the second one is added by the inserted code itself to
  the 64-bit counter whose address ProfEnter and ProfExit return. That
  counter is the thread's overhead account: ProfStop and ProfExit subtract
  the first reading, the inserted code adds the second, so the account grows
  by exactly the cycles spent between the two readings, and "virtual time"
  (counter reading minus account) stands still while the runtime works.

  Per method the core counts calls, the cycles spent in the method itself
  and the cycles spent in it including the methods it called. A recursive
  method's time with called methods counts only its outermost activation.
  What the bracketing cannot take out (the inserted instructions outside the
  two readings, the try/finally frame, the call and return) is measured once
  at start by Meascalib and subtracted per call. }
unit Meascore;

{$mode delphi}{$IF DEFINED(CPUI386) or DEFINED(CPUX86_64)}{$asmmode intel}{$ENDIF}

interface

const
  { Method numbers carry this flag when the caller is an assembler method. }
  AsmMethodFlag = $10000;
  { Size of the method table: numbers are taken modulo this. }
  MethodSlots = $10000;
  { Numbers at and above this one are reserved for the calibration. }
  CalibBase = 65500;

type
  TMethodStat = record
    Calls: Int64;
    SelfSum: Int64;   { cycles in the method itself }
    TotalSum: Int64;  { cycles including called methods }
  end;

  { Options read from profile.ini. }
  TProfSettings = record
    AutoStart: Integer;       { 1 at start, 2 on an activating method, 0 by API }
    Threads: Boolean;         { one call stack per thread }
    MainThreadOnly: Boolean;  { with Threads: measure the main thread only }
    PostMortem: Boolean;      { the inserted code reports for post-mortem review }
    AsciiExport: Boolean;
    Summary: Boolean;
    Details: Boolean;
    Cycles: Boolean;
  end;

  { Trace event kinds of the post-mortem ring buffer. }
  TPomoKind = (pkEnter, pkExit, pkException);

  TPomoEvent = record
    Seq: LongWord;
    Kind: TPomoKind;
    Num: LongInt;
    Thread: TThreadID;
    Stamp: Int64;
    ExcClass: TClass;
  end;

  TPomoEventArray = array of TPomoEvent;
  TBoolArray = array of Boolean;

const
  PomoCapacity = 4096;

{ Entry points of the inserted code; see the unit comment for the register
  use. Register calling convention: first argument EAX, second EDX, third
  ECX, result EAX. }
procedure ProfStop(Lo, Hi: LongWord);
function ProfEnter(Obj: Pointer; Num: LongInt): Pointer;
function ProfExit(Lo, Hi: LongWord; Num: LongInt): Pointer;

{ Entry points of the portable statements:
      Meascore.ProfIn(N); Try; ... finally; Meascore.ProfOut(N); end; }
procedure ProfIn(N: LongInt);
procedure ProfOut(N: LongInt);
{ Records an exception leaving a method body for the post-mortem review;
  the inserted code raises it again itself. }
procedure PomoFail;

{ Post-mortem review: entry, exit and an exception leaving a method body.
  PomoExce records the exception and raises it again, so the program sees
  it exactly as it would without the inserted handler. }
procedure PomoEnter(Num: Integer);
procedure PomoExit(Num: Integer);
procedure PomoExce;

{ With AUTOSTART=0 measurement runs only between ProfActivate and
  ProfDeactivate; with the other modes they switch it on and off as well. A
  method is measured when measurement is on at its entry. }
procedure ProfActivate;
procedure ProfDeactivate;
function ProfIsActive: Boolean;

{ The counts of method Num so far (all threads). }
function ProfMethodStat(Num: Integer): TMethodStat;

{$IFDEF LCL}
{ Stand-ins for Application.ProcessMessages, Application.HandleMessage and
  Application.MessageBox: they call the real method and leave the time spent
  waiting in it out of the measurement. }
procedure ProcessMessages;
procedure HandleMessage;
function AMessageBox(Text, Caption: PChar; Flags: LongInt): Integer;
{$ENDIF}

var
  ProfSettings: TProfSettings;
  { Calibrated residual cost of one measured call: the part that would show
    as the callee's own time, and the part that would show in its caller. }
  CalSelf: Int64 = 0;
  CalParent: Int64 = 0;
  { Raw span and raw children's time of the last calibration method that
    returned, indexed by number - CalibBase. }
  CalibSpan: array[0..7] of Int64;
  CalibChildRaw: array[0..7] of Int64;
  { Activating methods ("+" in proflst.asc), by number. }
  Activating: TBoolArray;

{ Used by Measinit at start and end of the measured run. }
procedure CoreStart;
procedure CoreFinish;
function ReadStamp: Int64;
{ Copies the post-mortem events in order, oldest first. }
function PomoEvents: TPomoEventArray;

implementation

uses SysUtils, {$IFDEF LCL}Forms, {$ENDIF}Measinit;

type
  TFrame = record
    Num: LongInt;
    Start: Int64;      { virtual time at entry }
    ChildRaw: Int64;   { raw spans of direct callees plus their call cost }
    ChildComp: Int64;  { compensated time of direct callees, with theirs }
    Measured: Boolean;
  end;

  PThreadState = ^TThreadState;
  TThreadState = record
    Overhead: Int64;   { the account that the inserted code adds to }
    Pending: Int64;    { virtual time taken by ProfStop }
    Depth: Integer;
    Frames: array of TFrame;
    Open: array of LongInt;  { measured activations per method on this stack,
                               grown on demand }
  end;

var
  Stats: array of TMethodStat;
  MainState: TThreadState;
  MainThread: TThreadID;
  Dummy: Int64;        { the account of threads that are not measured }
  Active: Boolean;
  Started: Boolean;
  { more than one thread updates Stats: take the lock }
  Shared: Boolean;
  StatLock: LongInt = 0;
  PomoRing: array[0..PomoCapacity - 1] of TPomoEvent;
  PomoCount: LongInt = 0;

threadvar
  ThreadState: PThreadState;

{$IFDEF CPUI386}
function ReadStamp: Int64; assembler; nostackframe;
asm
  DW 310FH
end;
{$ENDIF}
{$IFDEF CPUX86_64}
function ReadStamp: Int64; assembler; nostackframe;
asm
  rdtsc
  shl rdx, 32
  or rax, rdx
end;
{$ENDIF}

procedure Lock; inline;
begin
  while InterlockedCompareExchange(StatLock, 1, 0) <> 0 do
    ThreadSwitch;
end;

procedure Unlock; inline;
begin
  InterlockedExchange(StatLock, 0);
end;

procedure InitState(var S: TThreadState);
begin
  S.Overhead := 0;
  S.Pending := 0;
  S.Depth := 0;
  SetLength(S.Frames, 64);
  SetLength(S.Open, Length(Activating) + 64);
end;

{ The call stack of the calling thread, or nil when it is not measured. }
function CurrentState: PThreadState;
begin
  if not Started then
    Exit(nil);
  if GetThreadID = MainThread then
    Exit(@MainState);
  if not ProfSettings.Threads or ProfSettings.MainThreadOnly then
    Exit(nil);
  Result := ThreadState;
  if Result = nil then
  begin
    New(Result);
    FillChar(Result^, SizeOf(Result^), 0);
    InitState(Result^);
    ThreadState := Result;
  end;
end;

procedure ProfStop(Lo, Hi: LongWord);
var
  S: PThreadState;
  T: Int64;
begin
  S := CurrentState;
  if S = nil then
    Exit;
  T := Int64(Hi) shl 32 or Lo;
  S^.Pending := T - S^.Overhead;
  S^.Overhead := S^.Overhead - T;
end;

function ProfEnter(Obj: Pointer; Num: LongInt): Pointer;
var
  S: PThreadState;
  N: LongInt;
begin
  S := CurrentState;
  if S = nil then
    Exit(@Dummy);
  N := Num and (MethodSlots - 1);
  if S^.Depth >= Length(S^.Frames) then
    SetLength(S^.Frames, 2 * Length(S^.Frames));
  with S^.Frames[S^.Depth] do
  begin
    Num := N;
    Start := S^.Pending;
    ChildRaw := 0;
    ChildComp := 0;
    if N >= CalibBase then
      Measured := False
    else
    begin
      if not Active and (ProfSettings.AutoStart = 2) and (N < Length(Activating))
        and Activating[N] then
        Active := True;
      Measured := Active;
    end;
    if Measured then
    begin
      if N >= Length(S^.Open) then
        SetLength(S^.Open, N + 64);
      Inc(S^.Open[N]);
      if Shared then
      begin
        Lock;
        Inc(Stats[N].Calls);
        Unlock;
      end
      else
        Inc(Stats[N].Calls);
    end;
  end;
  Inc(S^.Depth);
  Result := @S^.Overhead;
end;

{ Closes the innermost frame of S at virtual time Now. }
procedure CloseFrame(S: PThreadState; Now: Int64);
var
  Raw, Own, Total: Int64;
  N: LongInt;
begin
  Dec(S^.Depth);
  with S^.Frames[S^.Depth] do
  begin
    N := Num;
    Raw := Now - Start;
    Own := Raw - CalSelf - ChildRaw;
    if Own < 0 then
      Own := 0;
    Total := Own + ChildComp;
    if N >= CalibBase then
    begin
      if N - CalibBase <= High(CalibSpan) then
      begin
        CalibSpan[N - CalibBase] := Raw;
        CalibChildRaw[N - CalibBase] := ChildRaw;
      end;
    end
    else if Measured then
    begin
      Dec(S^.Open[N]);
      if Shared then
        Lock;
      Inc(Stats[N].SelfSum, Own);
      { a recursive method counts its outermost activation only }
      if S^.Open[N] = 0 then
        Inc(Stats[N].TotalSum, Total);
      if Shared then
        Unlock;
    end;
  end;
  if S^.Depth > 0 then
    with S^.Frames[S^.Depth - 1] do
    begin
      Inc(ChildRaw, Raw + CalParent);
      Inc(ChildComp, Total);
    end;
end;

function ProfExit(Lo, Hi: LongWord; Num: LongInt): Pointer;
var
  S: PThreadState;
  T, Now: Int64;
  N: LongInt;
  K: Integer;
begin
  S := CurrentState;
  if S = nil then
    Exit(@Dummy);
  T := Int64(Hi) shl 32 or Lo;
  Now := T - S^.Overhead;
  N := Num and (MethodSlots - 1);
  { An assembler method that returned without passing its exit code leaves
    its frame open: close everything above the frame being left. An exit
    without a matching entry (measurement started inside the method) is
    ignored. }
  K := S^.Depth - 1;
  while (K >= 0) and (S^.Frames[K].Num <> N) do
    Dec(K);
  if K >= 0 then
    while S^.Depth > K do
      CloseFrame(S, Now);
  S^.Overhead := S^.Overhead - T;
  Result := @S^.Overhead;
end;

procedure ProfIn(N: LongInt);
var
  T: Int64;
  A: PInt64;
begin
  T := ReadStamp;
  ProfStop(LongWord(T), LongWord(T shr 32));
  A := ProfEnter(nil, N);
  Inc(A^, ReadStamp);
end;

procedure ProfOut(N: LongInt);
var
  T: Int64;
  A: PInt64;
begin
  T := ReadStamp;
  A := ProfExit(LongWord(T), LongWord(T shr 32), N);
  Inc(A^, ReadStamp);
end;

procedure PomoRecord(AKind: TPomoKind; ANum: LongInt; Exc: TClass);
var
  I: LongWord;
begin
  I := LongWord(InterlockedIncrement(PomoCount)) - 1;
  with PomoRing[I mod PomoCapacity] do
  begin
    Seq := I;
    Thread := GetThreadID;
    Stamp := ReadStamp;
    ExcClass := Exc;
    Num := ANum;
    Kind := AKind;
  end;
end;

procedure PomoEnter(Num: Integer);
begin
  PomoRecord(pkEnter, Num, nil);
end;

procedure PomoExit(Num: Integer);
begin
  PomoRecord(pkExit, Num, nil);
end;

procedure PomoExce;
var
  E: TObject;
begin
  E := ExceptObject;
  if E = nil then
    Exit;
  PomoRecord(pkException, -1, E.ClassType);
  { Keep the object alive past this handler and pass it on. }
  raise TObject(AcquireExceptionObject) at ExceptAddr;
end;

procedure PomoFail;
var
  E: TObject;
begin
  E := ExceptObject;
  if E <> nil then
    PomoRecord(pkException, -1, E.ClassType);
end;

function PomoEvents: TPomoEventArray;
var
  Total, First, I: LongWord;
begin
  Result := nil;
  Total := LongWord(PomoCount);
  if Total > PomoCapacity then
    First := Total - PomoCapacity
  else
    First := 0;
  SetLength(Result, Total - First);
  for I := First to Total - 1 do
    Result[I - First] := PomoRing[I mod PomoCapacity];
end;

procedure ProfActivate;
begin
  Active := True;
end;

procedure ProfDeactivate;
begin
  Active := False;
end;

function ProfIsActive: Boolean;
begin
  Result := Active;
end;

function ProfMethodStat(Num: Integer): TMethodStat;
begin
  Lock;
  Result := Stats[Num and (MethodSlots - 1)];
  Unlock;
end;

procedure CoreStart;
begin
  SetLength(Stats, MethodSlots);
  InitState(MainState);
  MainThread := GetThreadID;
  Shared := ProfSettings.Threads and not ProfSettings.MainThreadOnly;
  Active := ProfSettings.AutoStart = 1;
  Started := True;
end;

{ Closes the frames still open on the main thread (the program ended with
  halt, or by an exception) and stops measuring. }
procedure CoreFinish;
var
  Now: Int64;
begin
  if not Started then
    Exit;
  Now := ReadStamp - MainState.Overhead;
  while MainState.Depth > 0 do
    CloseFrame(@MainState, Now);
  Started := False;
end;

{$IFDEF LCL}
{ Waiting in the event loop is not the program's work. The time a call of
  the loop takes, less what the measured event handlers run inside it took,
  goes to the overhead account like the runtime's own, so the calling
  method shows its own work only. }
type
  TWaitMark = record
    State: PThreadState;
    Virt: Int64;       { virtual time at the start of the call }
    ChildRaw: Int64;   { the caller's callee time at the start }
  end;

function WaitBegin: TWaitMark;
begin
  Result.State := CurrentState;
  if Result.State = nil then
    Exit;
  with Result.State^ do
  begin
    Result.Virt := ReadStamp - Overhead;
    if Depth > 0 then
      Result.ChildRaw := Frames[Depth - 1].ChildRaw
    else
      Result.ChildRaw := 0;
  end;
end;

procedure WaitEnd(const Mark: TWaitMark);
var
  Waited, Handlers: Int64;
begin
  if Mark.State = nil then
    Exit;
  with Mark.State^ do
  begin
    Waited := ReadStamp - Overhead - Mark.Virt;
    Handlers := 0;
    if Depth > 0 then
      Handlers := Frames[Depth - 1].ChildRaw - Mark.ChildRaw;
    if Waited > Handlers then
      Overhead := Overhead + Waited - Handlers;
  end;
end;

procedure ProcessMessages;
var
  Mark: TWaitMark;
begin
  Mark := WaitBegin;
  try
    Application.ProcessMessages;
  finally
    WaitEnd(Mark);
  end;
end;

procedure HandleMessage;
var
  Mark: TWaitMark;
begin
  Mark := WaitBegin;
  try
    Application.HandleMessage;
  finally
    WaitEnd(Mark);
  end;
end;

function AMessageBox(Text, Caption: PChar; Flags: LongInt): Integer;
var
  Mark: TWaitMark;
begin
  Mark := WaitBegin;
  try
    Result := Application.MessageBox(Text, Caption, Flags);
  finally
    WaitEnd(Mark);
  end;
end;
{$ENDIF}

initialization
  StartMeasurement;

finalization
  FinishMeasurement;

end.
