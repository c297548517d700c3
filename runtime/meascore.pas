{ Meascore: the measurement core that instrumented methods call.

  Two forms of inserted statements call it. The portable form, plain
  Pascal that compiles for every target and in every kind of routine:
      Meascore.ProfIn(N); Try; ... finally; Meascore.ProfOut(N); end;
  and, on 32-bit x86 only, the kylix form in Intel assembler:
      asm DW 310FH; call Meascore.ProfStop; end; Try;
      asm mov edx,N; mov eax,self; call Meascore.ProfEnter;
          mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end;
      ...
      finally; asm DW 310FH; mov ecx,N; call Meascore.ProfExit;
          mov ecx,eax; DW 310FH; add[ecx].0,eax; adc[ecx].4,edx; end; end;

  Time is the time-stamp counter on x86 and the monotonic clock in
  nanoseconds elsewhere. Each thread keeps an overhead account, and
  "virtual time" is the clock reading less that account. Every entry and
  exit takes one reading; the cost of the probe around that reading (the
  call, the runtime's own work, the try/finally frame) is a per-call
  constant that Meascalib measures at start, through exactly the path that
  real calls take, and that each entry and exit adds to the account: the
  part that falls between a method's entry and exit reading (CalIn), and
  the part that falls outside them (CalOut). In the kylix form the inserted
  code takes a second reading after the call and adds it to the account
  whose address ProfEnter and ProfExit return, so the runtime's work between
  the two readings is taken out exactly, and the constants cover the rest.

  Per method and thread the core counts calls, the time in the method
  itself and the time including the methods it called; a recursive method's
  time including callees counts only its outermost activation. With the
  call graph on, each thread also keeps a tree of the call paths it met
  (one node per path, with the same three figures), bounded by a node
  limit: a path below the limit's last node adds its time to its nearest
  recorded ancestor, as that node's own time.

  The per-call path takes no lock and looks nothing up by hash: a program
  that has not started a thread uses the main thread's state directly, and
  other threads find theirs through a thread variable. }
unit Meascore;

{$mode delphi}{$IF DEFINED(CPUI386) or DEFINED(CPUX86_64)}{$asmmode intel}{$ENDIF}

interface

const
  { Method numbers carry this flag when the caller is an assembler method. }
  AsmMethodFlag = $10000;
  { Size of the method number space: numbers are taken modulo this. }
  MethodSlots = $10000;
  { Numbers at and above this one are never listed in proflst.asc. }
  CalibBase = 65500;
  { Default node limit of a thread's call graph. }
  DefaultGraphNodes = 100000;

type
  TMethodStat = record
    Calls: Int64;
    SelfSum: Int64;   { time in the method itself }
    TotalSum: Int64;  { time including called methods }
  end;
  TMethodStatArray = array of TMethodStat;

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
    CallGraph: Boolean;       { record the call paths }
    RunQueue: Boolean;        { leave out the time spent waiting for a CPU }
    GraphNodes: Integer;      { node limit per thread }
  end;

  { Trace event kinds of the post-mortem ring buffer. }
  TPomoKind = (pkEnter, pkExit, pkException);

  TPomoEvent = record
    Seq: Int64;
    Kind: TPomoKind;
    Num: LongInt;
    Thread: TThreadID;
    Stamp: Int64;
    ExcClass: TClass;
  end;

  TPomoEventArray = array of TPomoEvent;
  TBoolArray = array of Boolean;

  { One node of the call graph as written out: Id counts from 1 over all
    threads, Parent 0 marks a top-level call of its thread. }
  TGraphNode = record
    Id: LongInt;
    Parent: LongInt;
    Thread: LongInt;
    Method: LongInt;
    Calls: Int64;
    SelfSum: Int64;
    TotalSum: Int64;
  end;

  TGraphNodeArray = array of TGraphNode;

const
  PomoCapacity = 4096;

{$IFDEF CPUI386}
{ Entry points of the kylix statements; see the unit comment for the
  register use. Register calling convention: first argument EAX, second
  EDX, third ECX, result EAX. }
procedure ProfStop(Lo, Hi: LongWord);
function ProfEnter(Obj: Pointer; Num: LongInt): Pointer;
function ProfExit(Lo, Hi: LongWord; Num: LongInt): Pointer;
{$ENDIF}

{ Entry points of the portable statements. }
procedure ProfIn(N: LongInt);
procedure ProfOut(N: LongInt);

{ Post-mortem review: entry, exit and an exception leaving a method body.
  PomoExce (kylix statements) records the exception and raises it again;
  PomoFail (portable statements) only records it, the inserted code raises
  it again itself. Either way the program sees the exception exactly as it
  would without the inserted handler. }
procedure PomoEnter(Num: Integer);
procedure PomoExit(Num: Integer);
procedure PomoExce;
procedure PomoFail;

{ With AUTOSTART=0 measurement runs only between ProfActivate and
  ProfDeactivate; with the other modes they switch it on and off as well. A
  method is measured when measurement is on at its entry. }
procedure ProfActivate;
procedure ProfDeactivate;
function ProfIsActive: Boolean;

{ The counts of method Num so far (all threads). }
function ProfMethodStat(Num: Integer): TMethodStat;
{ The counts of methods 0 to Count - 1, in one pass over the threads. }
function ProfMethodStats(Count: LongInt): TMethodStatArray;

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
  { Calibrated cost of the probe per call: the part between a method's
    entry and exit reading, and the part outside them. }
  CalIn: Int64 = 0;
  CalOut: Int64 = 0;
  { Clock readings per nanosecond (Meascalib); 0 until known. }
  StampsPerNano: Double = 0;
  { An entry or exit this long after the thread's last one looks up how
    long the thread waited for a CPU meanwhile (Meascalib sets it). }
  WaitGap: Int64 = High(Int64);
  { Activating methods ("+" in proflst.asc), by number. }
  Activating: TBoolArray;

{ Used by Measinit and Meascalib at start and end of the measured run. }
procedure CoreStart;
procedure CoreFinish;
{ Forgets what was measured so far (after the calibration). }
procedure CoreReset;
function ReadStamp: Int64;
{ The monotonic clock in nanoseconds. }
function MonotonicNanos: Int64;
{ Copies the post-mortem events in order, oldest first. }
function PomoEvents: TPomoEventArray;
{ The call graph of all threads, parents before their children; Folded
  tells that a thread reached the node limit. }
function GraphNodes(out Folded: Boolean): TGraphNodeArray;

implementation

{$pointermath on}

uses
  SysUtils, BaseUnix, Linux, UnixType
  {$IFDEF LCL}, Forms{$ENDIF}, Measinit;

type
  { A method activation on a thread's stack. }
  PFrame = ^TFrame;
  TFrame = record
    Num: LongInt;
    Node: LongInt;      { its call graph node, or the nearest recorded one }
    Start: Int64;       { virtual time at entry }
    Child: Int64;       { time including callees of the direct callees so far }
    Measured: Boolean;
    Folded: Boolean;    { past the node limit: time goes to Node as its own }
  end;

  { The counts of one method on one thread. }
  PSlot = ^TSlot;
  TSlot = record
    Calls: Int64;
    SelfSum: Int64;
    TotalSum: Int64;
    Open: LongInt;      { measured activations on the stack }
  end;

  PNode = ^TNode;
  TNode = record
    Method: LongInt;
    Parent: LongInt;
    FirstChild: LongInt;
    Sibling: LongInt;
    LastChild: LongInt; { the child found last: loops call the same one }
    Calls: Int64;
    SelfSum: Int64;
    TotalSum: Int64;
  end;

  PThreadState = ^TThreadState;
  TThreadState = record
    Overhead: Int64;    { the account (see the unit comment) }
    Pending: Int64;     { the reading passed to ProfStop }
    LastStamp: Int64;   { the reading of the thread's last entry or exit }
    LastWait: Int64;    { run-queue wait so far in ns, -1 when unknown }
    HasWaits: Boolean;  { the system keeps the thread's run-queue wait }
    Depth: LongInt;
    FrameCap: LongInt;
    SlotCap: LongInt;
    NodeCount: LongInt; { node 0 is the root: the thread's top-level calls }
    NodeCap: LongInt;
    Folded: Boolean;
    Index: LongInt;     { 0 for the main thread, then in order of first call }
    Frames: PFrame;
    Slots: PSlot;
    Nodes: PNode;
    { still in the first block, from the shared pool (see PoolAlloc) }
    FramesPooled, SlotsPooled, NodesPooled: Boolean;
    Next: PThreadState;
  end;

var
  MainState: TThreadState;
  { The main thread's state while measuring (nil before and after): the
    state of every call while the program has not started a thread. }
  FastState: PThreadState;
  { The state of threads that are not measured. }
  OffState: TThreadState;
  MainThread: TThreadID;
  {$IFDEF CPUI386}
  Dummy: Int64;        { the account of threads that are not measured }
  {$ENDIF}
  Active: Boolean;
  Started: Boolean;
  AutoOnActivating: Boolean;
  GraphOn: Boolean;
  NodeLimit: LongInt;
  ThreadCount: LongInt;
  StateLock: LongInt = 0;
  PomoRing: array[0..PomoCapacity - 1] of TPomoEvent;
  { events so far: a call-heavy program passes 2^32 within minutes }
  PomoCount: Int64 = 0;

threadvar
  ThreadState: PThreadState;

{$IF DEFINED(CPUI386)}
function ReadStamp: Int64; assembler; nostackframe;
asm
  DW 310FH
end;
{$ELSEIF DEFINED(CPUX86_64)}
function ReadStamp: Int64; assembler; nostackframe;
asm
  rdtsc
  shl rdx, 32
  or rax, rdx
end;
{$ENDIF}

function MonotonicNanos: Int64;
var
  T: TTimeSpec;
begin
  clock_gettime(CLOCK_MONOTONIC, @T);
  Result := Int64(T.tv_sec) * 1000000000 + T.tv_nsec;
end;

{$IF not (DEFINED(CPUI386) or DEFINED(CPUX86_64))}
function ReadStamp: Int64;
begin
  Result := MonotonicNanos;
end;
{$ENDIF}

procedure Lock;
begin
  while InterlockedCompareExchange(StateLock, 1, 0) <> 0 do
    ThreadSwitch;
end;

procedure Unlock;
begin
  InterlockedExchange(StateLock, 0);
end;

const
  PoolBlock = 1 shl 20;

var
  PoolNext, PoolEnd: PByte;

{ Zeroed memory for the first blocks of a thread's record, shared by all
  threads and never given back. Taken from a thread's own heap, the record
  would keep a chunk of some 32 KB of that heap alive for every thread that
  ever made a measured call, long after the thread ended; from here, the
  pages that a short thread never touches cost nothing. The caller holds
  the lock, or no thread has started yet. }
function PoolAlloc(Size: PtrUInt): Pointer;

  function Map(Len: PtrUInt): Pointer;
  begin
    Result := fpmmap(nil, Len, PROT_READ or PROT_WRITE, MAP_PRIVATE or MAP_ANONYMOUS, -1, 0);
    if Result = MAP_FAILED then
    begin
      GetMem(Result, Len);
      FillChar(Result^, Len, 0);
    end;
  end;

begin
  Size := (Size + 15) and not PtrUInt(15);
  if Size > PoolBlock div 4 then
    Exit(Map(Size));
  if PtrUInt(PoolEnd - PoolNext) < Size then
  begin
    PoolNext := Map(PoolBlock);
    PoolEnd := PoolNext + PoolBlock;
  end;
  Result := PoolNext;
  Inc(PoolNext, Size);
end;

{ Moves one of a thread's arrays to a block of Size bytes, keeping the
  first Used: out of the pool into the thread's heap the first time it
  grows, within the heap after that. Only the owning thread grows its
  arrays. }
procedure Regrow(var P: Pointer; var Pooled: Boolean; Used, Size: PtrUInt);
var
  Q: Pointer;
begin
  if Pooled then
  begin
    GetMem(Q, Size);
    if Used > 0 then
      Move(P^, Q^, Used);
    P := Q;
    Pooled := False;
  end
  else
    ReallocMem(P, Size);
end;

procedure GrowFrames(S: PThreadState);
var
  Cap: LongInt;
begin
  Cap := 2 * S^.FrameCap;
  Regrow(Pointer(S^.Frames), S^.FramesPooled, S^.FrameCap * SizeOf(TFrame),
    Cap * SizeOf(TFrame));
  S^.FrameCap := Cap;
end;

{ The slot count that holds method N: at least 256, a power of two. }
function SlotCount(Cap, N: LongInt): LongInt;
begin
  Result := Cap;
  if Result < 256 then
    Result := 256;
  while Result <= N do
    Result := 2 * Result;
  if Result > MethodSlots then
    Result := MethodSlots;
end;

procedure GrowSlots(S: PThreadState; N: LongInt);
var
  Cap: LongInt;
begin
  Cap := SlotCount(S^.SlotCap, N);
  Regrow(Pointer(S^.Slots), S^.SlotsPooled, S^.SlotCap * SizeOf(TSlot), Cap * SizeOf(TSlot));
  FillChar(S^.Slots[S^.SlotCap], (Cap - S^.SlotCap) * SizeOf(TSlot), 0);
  S^.SlotCap := Cap;
end;

procedure ResetNodes(S: PThreadState);
begin
  FillChar(S^.Nodes[0], SizeOf(TNode), 0);
  S^.NodeCount := 1;
  S^.Folded := False;
end;

{ The calling thread's time spent waiting in the run queue so far, in ns,
  from its schedstat file ("run time, run-queue wait, time slices"); -1
  when the system does not keep it. The file is opened for each look-up
  and closed at once: a thread that ends leaves no file open, so a program
  that starts thread after thread does not run out of files. }
function RunQueueWait(S: PThreadState): Int64;
var
  Buf: array[0..95] of Char;
  F, N, I: Integer;
begin
  Result := -1;
  if not S^.HasWaits then
    Exit;
  F := fpOpen('/proc/thread-self/schedstat', O_RDONLY or O_CLOEXEC);
  if F < 0 then
    Exit;
  N := fpRead(F, @Buf[0], SizeOf(Buf) - 1);
  fpClose(F);
  if N <= 0 then
    Exit;
  I := 0;
  while (I < N) and (Buf[I] <> ' ') do
    Inc(I);
  Inc(I);
  if (I >= N) or not (Buf[I] in ['0'..'9']) then
    Exit;
  Result := 0;
  while (I < N) and (Buf[I] in ['0'..'9']) do
  begin
    Result := Result * 10 + Ord(Buf[I]) - Ord('0');
    Inc(I);
  end;
end;

procedure OpenWaits(S: PThreadState);
begin
  S^.HasWaits := True;
  S^.LastWait := RunQueueWait(S);
  { a system without the file is not asked again }
  S^.HasWaits := S^.LastWait >= 0;
end;

{ Time that the thread spent waiting for a CPU, which other programs had,
  is not its work: after a long gap between two readings, the run-queue
  wait of the gap goes to the account. A thread that sleeps or blocks is
  not in the run queue: that time still counts. RUNQUEUE=0 in profile.ini
  keeps the waits in (WaitGap stays infinite). Returns the time of the
  look-up itself, which lies after the reading T: the caller places T on
  the thread's time line first and then adds it to the account (the kylix
  statements' second reading takes it out instead: 0 for them). }
function TakeOutWaits(S: PThreadState; T: Int64; Bracketed: Boolean): Int64;
var
  W: Int64;
begin
  W := RunQueueWait(S);
  if (W >= 0) and (S^.LastWait >= 0) and (W > S^.LastWait) then
    S^.Overhead := S^.Overhead + Round((W - S^.LastWait) * StampsPerNano);
  S^.LastWait := W;
  if Bracketed then
    Result := 0
  else
    Result := ReadStamp - T;
end;

{ A thread's record, its first blocks from the pool (the caller holds the
  lock, or no thread has started yet). }
procedure InitState(S: PThreadState; Index: LongInt);
begin
  FillChar(S^, SizeOf(S^), 0);
  S^.Index := Index;
  OpenWaits(S);
  S^.FrameCap := 64;
  S^.Frames := PoolAlloc(S^.FrameCap * SizeOf(TFrame));
  S^.FramesPooled := True;
  S^.SlotCap := SlotCount(0, Length(Activating));
  S^.Slots := PoolAlloc(S^.SlotCap * SizeOf(TSlot));
  S^.SlotsPooled := True;
  S^.NodeCap := 1024;
  S^.Nodes := PoolAlloc(S^.NodeCap * SizeOf(TNode));
  S^.NodesPooled := True;
  ResetNodes(S);
  { The pool's pages are mapped on first use; the thread's first calls
    would pay for that inside their measured time. Making the record is
    taken out, so the stack and the counts are touched here, as is the
    first page of the call graph. }
  FillChar(S^.Frames^, S^.FrameCap * SizeOf(TFrame), 0);
  FillChar(S^.Slots^, S^.SlotCap * SizeOf(TSlot), 0);
end;

{ The state of the calling thread once threads run: found through the
  thread variable, made on the thread's first call. }
function SharedState: PThreadState;
begin
  if not Started then
    Exit(nil);
  Result := ThreadState;
  if Result = nil then
  begin
    if GetThreadID = MainThread then
      Result := @MainState
    else if not ProfSettings.Threads or ProfSettings.MainThreadOnly then
      Result := @OffState
    else
    begin
      Lock;
      Result := PoolAlloc(SizeOf(TThreadState));
      Inc(ThreadCount);
      InitState(Result, ThreadCount);
      Result^.Next := MainState.Next;
      MainState.Next := Result;
      Unlock;
    end;
    ThreadState := Result;
  end;
  if Result = @OffState then
    Result := nil;
end;

function CurrentState: PThreadState; inline;
begin
  if IsMultiThread then
    Result := SharedState
  else
    Result := FastState;
end;

{ The call graph node of method N below node P, made when new; 0 when the
  node limit is reached. }
function ChildNode(S: PThreadState; P, N: LongInt): LongInt;
var
  C: LongInt;
begin
  C := S^.Nodes[P].FirstChild;
  while (C <> 0) and (S^.Nodes[C].Method <> N) do
    C := S^.Nodes[C].Sibling;
  if C = 0 then
  begin
    if S^.NodeCount > NodeLimit then
    begin
      S^.Folded := True;
      Exit(0);
    end;
    if S^.NodeCount >= S^.NodeCap then
    begin
      S^.NodeCap := 2 * S^.NodeCap;
      if S^.NodeCap > NodeLimit + 1 then
        S^.NodeCap := NodeLimit + 1;
      Regrow(Pointer(S^.Nodes), S^.NodesPooled, S^.NodeCount * SizeOf(TNode),
        S^.NodeCap * SizeOf(TNode));
    end;
    C := S^.NodeCount;
    Inc(S^.NodeCount);
    FillChar(S^.Nodes[C], SizeOf(TNode), 0);
    S^.Nodes[C].Method := N;
    S^.Nodes[C].Parent := P;
    S^.Nodes[C].Sibling := S^.Nodes[P].FirstChild;
    S^.Nodes[P].FirstChild := C;
  end;
  S^.Nodes[P].LastChild := C;
  Result := C;
end;

{ A new frame for method N entered at reading T. }
procedure EnterFrame(S: PThreadState; N: LongInt; T: Int64; Bracketed: Boolean); inline;
var
  F, Up: PFrame;
  D, C: LongInt;
  Sl: PSlot;
  Late: Int64;
begin
  Late := 0;
  if T - S^.LastStamp > WaitGap then
    Late := TakeOutWaits(S, T, Bracketed);
  S^.LastStamp := T;
  D := S^.Depth;
  if D >= S^.FrameCap then
    GrowFrames(S);
  F := @S^.Frames[D];
  S^.Depth := D + 1;
  F^.Num := N;
  F^.Start := T - S^.Overhead;
  F^.Child := 0;
  S^.Overhead := S^.Overhead + CalIn + Late;
  if D > 0 then
  begin
    Up := @S^.Frames[D - 1];
    F^.Node := Up^.Node;
    F^.Folded := Up^.Folded;
  end
  else
  begin
    F^.Node := 0;
    F^.Folded := False;
  end;
  if not Active then
  begin
    if not AutoOnActivating or (N >= Length(Activating)) or not Activating[N] then
    begin
      F^.Measured := False;
      Exit;
    end;
    Active := True;
  end;
  F^.Measured := True;
  if N >= S^.SlotCap then
    GrowSlots(S, N);
  Sl := @S^.Slots[N];
  Inc(Sl^.Calls);
  Inc(Sl^.Open);
  if GraphOn and not F^.Folded then
  begin
    C := S^.Nodes[F^.Node].LastChild;
    if (C = 0) or (S^.Nodes[C].Method <> N) then
      C := ChildNode(S, F^.Node, N);
    if C <> 0 then
    begin
      F^.Node := C;
      Inc(S^.Nodes[C].Calls);
    end
    else
      F^.Folded := True;
  end;
end;

{ Closes the innermost frame of S at virtual time Now. }
procedure CloseFrame(S: PThreadState; Now: Int64); inline;
var
  F: PFrame;
  D: LongInt;
  Total, Own: Int64;
  Sl: PSlot;
  Nd: PNode;
begin
  D := S^.Depth - 1;
  S^.Depth := D;
  F := @S^.Frames[D];
  Total := Now - F^.Start;
  if Total < F^.Child then
    Total := F^.Child;
  Own := Total - F^.Child;
  if D > 0 then
    Inc(S^.Frames[D - 1].Child, Total);
  if F^.Measured then
  begin
    Sl := @S^.Slots[F^.Num];
    Inc(Sl^.SelfSum, Own);
    Dec(Sl^.Open);
    { a recursive method counts its outermost activation only }
    if Sl^.Open = 0 then
      Inc(Sl^.TotalSum, Total);
    if GraphOn then
    begin
      Nd := @S^.Nodes[F^.Node];
      Inc(Nd^.SelfSum, Own);
      if not F^.Folded then
        Inc(Nd^.TotalSum, Total);
    end;
  end;
end;

{ The exit of method N at reading T. An assembler method that returned
  without passing its exit code leaves its frame open: everything above the
  frame being left is closed with it. An exit without a matching entry
  (measurement started inside the method) is ignored. }
procedure LeaveFrame(S: PThreadState; N: LongInt; T: Int64; Bracketed: Boolean); inline;
var
  Now, Late: Int64;
  K: LongInt;
begin
  Late := 0;
  if T - S^.LastStamp > WaitGap then
    Late := TakeOutWaits(S, T, Bracketed);
  S^.LastStamp := T;
  Now := T - S^.Overhead;
  S^.Overhead := S^.Overhead + Late;
  K := S^.Depth - 1;
  if (K < 0) or (S^.Frames[K].Num <> N) then
  begin
    while (K >= 0) and (S^.Frames[K].Num <> N) do
      Dec(K);
    if K < 0 then
      Exit;
    while S^.Depth > K + 1 do
      CloseFrame(S, Now);
  end;
  CloseFrame(S, Now);
  S^.Overhead := S^.Overhead + CalOut;
end;

procedure EnterAt(N: LongInt; T: Int64);
var
  S: PThreadState;
begin
  S := CurrentState;
  if S <> nil then
    EnterFrame(S, N and (MethodSlots - 1), T, False);
end;

procedure LeaveAt(N: LongInt; T: Int64);
var
  S: PThreadState;
begin
  S := CurrentState;
  if S <> nil then
    LeaveFrame(S, N and (MethodSlots - 1), T, False);
end;

{$IFDEF CPUX86_64}
{ The reading comes first, then the work: N stays in EDI, the reading goes
  to RSI, and the runtime returns straight to the inserted code. }
procedure ProfIn(N: LongInt); assembler; nostackframe;
asm
  rdtsc
  shl rdx, 32
  or rdx, rax
  mov rsi, rdx
  jmp EnterAt
end;

procedure ProfOut(N: LongInt); assembler; nostackframe;
asm
  rdtsc
  shl rdx, 32
  or rdx, rax
  mov rsi, rdx
  jmp LeaveAt
end;
{$ELSE}
procedure ProfIn(N: LongInt);
begin
  EnterAt(N, ReadStamp);
end;

procedure ProfOut(N: LongInt);
begin
  LeaveAt(N, ReadStamp);
end;
{$ENDIF}

{$IFDEF CPUI386}
procedure ProfStop(Lo, Hi: LongWord);
var
  S: PThreadState;
begin
  S := CurrentState;
  if S <> nil then
    S^.Pending := Int64(Hi) shl 32 or Lo;
end;

function ProfEnter(Obj: Pointer; Num: LongInt): Pointer;
var
  S: PThreadState;
begin
  S := CurrentState;
  if S = nil then
    Exit(@Dummy);
  EnterFrame(S, Num and (MethodSlots - 1), S^.Pending, True);
  S^.Overhead := S^.Overhead - S^.Pending;
  Result := @S^.Overhead;
end;

function ProfExit(Lo, Hi: LongWord; Num: LongInt): Pointer;
var
  S: PThreadState;
  T: Int64;
begin
  S := CurrentState;
  if S = nil then
    Exit(@Dummy);
  T := Int64(Hi) shl 32 or Lo;
  LeaveFrame(S, Num and (MethodSlots - 1), T, True);
  S^.Overhead := S^.Overhead - T;
  Result := @S^.Overhead;
end;
{$ENDIF}

{ The number of the next post-mortem event, counting from 0. }
{$IF DEFINED(CPU64)}
function PomoNext: Int64; inline;
begin
  Result := InterlockedIncrement64(PomoCount) - 1;
end;
{$ELSEIF DEFINED(CPUI386)}
function PomoNext: Int64; assembler; nostackframe;
asm
  push ebx
  push esi
  lea esi, [PomoCount]
  mov eax, [esi]
  mov edx, [esi + 4]
@Again:
  mov ebx, eax
  mov ecx, edx
  add ebx, 1
  adc ecx, 0
  lock cmpxchg8b [esi]
  jnz @Again
  pop esi
  pop ebx
end;
{$ELSE}
function PomoNext: Int64;
begin
  Lock;
  Result := PomoCount;
  Inc(PomoCount);
  Unlock;
end;
{$ENDIF}

procedure PomoRecord(AKind: TPomoKind; ANum: LongInt; Exc: TClass);
var
  I: Int64;
begin
  I := PomoNext;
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
  Total, First: Int64;
  K: LongInt;
begin
  Result := nil;
  Total := PomoCount;
  if Total > PomoCapacity then
    First := Total - PomoCapacity
  else
    First := 0;
  SetLength(Result, Total - First);
  for K := 0 to High(Result) do
    Result[K] := PomoRing[(First + K) mod PomoCapacity];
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
var
  S: PThreadState;
begin
  FillChar(Result, SizeOf(Result), 0);
  Num := Num and (MethodSlots - 1);
  Lock;
  S := @MainState;
  while S <> nil do
  begin
    if Num < S^.SlotCap then
    begin
      Inc(Result.Calls, S^.Slots[Num].Calls);
      Inc(Result.SelfSum, S^.Slots[Num].SelfSum);
      Inc(Result.TotalSum, S^.Slots[Num].TotalSum);
    end;
    S := S^.Next;
  end;
  Unlock;
end;

function ProfMethodStats(Count: LongInt): TMethodStatArray;
var
  S: PThreadState;
  I, N: LongInt;
begin
  Result := nil;
  SetLength(Result, Count);
  if Count > 0 then
    FillChar(Result[0], Count * SizeOf(TMethodStat), 0);
  Lock;
  S := @MainState;
  while S <> nil do
  begin
    N := S^.SlotCap;
    if N > Count then
      N := Count;
    for I := 0 to N - 1 do
    begin
      Inc(Result[I].Calls, S^.Slots[I].Calls);
      Inc(Result[I].SelfSum, S^.Slots[I].SelfSum);
      Inc(Result[I].TotalSum, S^.Slots[I].TotalSum);
    end;
    S := S^.Next;
  end;
  Unlock;
end;

function GraphNodes(out Folded: Boolean): TGraphNodeArray;
var
  S: PThreadState;
  Count, Base, I: LongInt;
begin
  Result := nil;
  Folded := False;
  Lock;
  Count := 0;
  S := @MainState;
  while S <> nil do
  begin
    Inc(Count, S^.NodeCount - 1);
    S := S^.Next;
  end;
  SetLength(Result, Count);
  { the main thread first, then the others in order of their first call }
  Base := 0;
  for I := 0 to ThreadCount do
  begin
    S := @MainState;
    while (S <> nil) and (S^.Index <> I) do
      S := S^.Next;
    if S = nil then
      Continue;
    Folded := Folded or S^.Folded;
    for Count := 1 to S^.NodeCount - 1 do
      with Result[Base + Count - 1] do
      begin
        Id := Base + Count;
        Parent := S^.Nodes[Count].Parent;
        if Parent <> 0 then
          Inc(Parent, Base);
        Thread := I;
        Method := S^.Nodes[Count].Method;
        Calls := S^.Nodes[Count].Calls;
        SelfSum := S^.Nodes[Count].SelfSum;
        TotalSum := S^.Nodes[Count].TotalSum;
      end;
    Inc(Base, S^.NodeCount - 1);
  end;
  Unlock;
end;

procedure CoreStart;
begin
  InitState(@MainState, 0);
  OffState.Index := -1;
  MainThread := GetThreadID;
  GraphOn := ProfSettings.CallGraph;
  NodeLimit := ProfSettings.GraphNodes;
  if NodeLimit < 1 then
    NodeLimit := 1;
  AutoOnActivating := ProfSettings.AutoStart = 2;
  Active := ProfSettings.AutoStart = 1;
  Started := True;
  FastState := @MainState;
end;

procedure CoreReset;
var
  S: PThreadState;
begin
  Lock;
  S := @MainState;
  while S <> nil do
  begin
    FillChar(S^.Slots^, S^.SlotCap * SizeOf(TSlot), 0);
    ResetNodes(S);
    S := S^.Next;
  end;
  Unlock;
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
  FastState := nil;
  { Other threads may still run; from now on their entries and exits do
    nothing, but one may be in the middle of one, or stopped there by the
    scheduler. Before the results are read, it gets the time to finish:
    the call graph and the counts then agree. }
  if ThreadCount > 0 then
    Sleep(20);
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
    Child: Int64;      { the caller's callee time at the start }
  end;

function WaitBegin: TWaitMark;
var
  T, Late: Int64;
begin
  Result.State := CurrentState;
  if Result.State = nil then
    Exit;
  { run-queue waits so far belong to the caller's time line }
  T := ReadStamp;
  Late := 0;
  if WaitGap < High(Int64) then
    Late := TakeOutWaits(Result.State, T, False);
  with Result.State^ do
  begin
    Result.Virt := T - Overhead;
    Overhead := Overhead + Late;
    if Depth > 0 then
      Result.Child := Frames[Depth - 1].Child
    else
      Result.Child := 0;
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
      Handlers := Frames[Depth - 1].Child - Mark.Child;
    if Waited > Handlers then
      Overhead := Overhead + Waited - Handlers;
    { the whole wait is out, run-queue waits in it too }
    if WaitGap < High(Int64) then
      LastWait := RunQueueWait(Mark.State);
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
