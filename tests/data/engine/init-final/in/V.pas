unit V;
interface
implementation
uses A;
initialization
  begin Init;
    Init2; end;
  After;
finalization
  try
    Done;
  except
  end;
end.
