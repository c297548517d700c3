unit Unit1;
interface
implementation
uses SysUtils;

procedure TForm1.Calc;
  procedure Sub;
  begin
    //PROFILE-BEGIN:Inner
    Beep;
    //PROFILE-END
  end;
begin
  Sub;
  //PROFILE-BEGIN:Loop1
  Sub;
  //PROFILE-END
end;

end.
