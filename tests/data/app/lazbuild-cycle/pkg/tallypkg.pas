{ This file was automatically created by Lazarus. Do not edit!
  This source is only used to compile and install the package.
 }

unit TallyPkg;

{$warn 5023 off : no warning about unused units}
interface

uses
  Tally;

implementation

end.
