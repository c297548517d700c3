unit Main;

interface

uses
  SysUtils, Classes, QForms, QStdCtrls;

type
  TForm1 = class(TForm)
    Button1: TButton;
    procedure Button1Click(Sender: TObject);
    procedure FormCreate(Sender: TObject);
  private
    FCount: Integer;
  end;

var
  Form1: TForm1;

implementation

{$R *.xfm}

procedure TForm1.FormCreate(Sender: TObject);
begin
  FCount := 0;
end;

//PROFILE-ACTIVATE
procedure TForm1.Button1Click(Sender: TObject);

  procedure Bump;
  begin
    Inc(FCount);
  end;

begin
  Bump;
  //PROFILE-BEGIN:Redraw
  Application.ProcessMessages;
  //PROFILE-END
  Button1.Caption := IntToStr(FCount);
end;

initialization
  Randomize;
finalization
  Form1 := nil;
end.
