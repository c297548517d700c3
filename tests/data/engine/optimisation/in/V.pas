unit V;
{$OPTIMIZATION ON}
interface
uses A;
implementation
end.
