#pragma once

#include <QByteArray>

// An interactive form built object by object, for the form tests.
namespace fixtures {

// Two pages. Page 1 (A4, upright), by position in its /Annots:
//   0 a link (not a field)
//   1 text "name" = "Ada"            [50 760 250 780]
//   2 text "notes", multi-line       [50 640 250 700]
//   3 check box "agree", off         [50 600 64 614]   (twin: page 2 #1)
//   4 radio "size" S, off            [50 560 64 574]
//   5 radio "size" M, on             [80 560 94 574]   (group: page 2 #2 is L)
//   6 combo "color" = export "g", label "Green"; options Red, Green, Blue
//                                    [50 520 200 540]
//   7 list "fruit", nothing chosen; Apple, Pear, Plum   [50 440 200 500]
//   8 text "id" = "X-1", read-only   [300 760 450 780]
//   9 text "tiny", 2 pt high          [300 700 450 702]
//  10 push button "go"               [300 640 360 660]
//  11 text "shared" = "old"          [300 600 500 620] (twin: page 2 #0)
//  12 unnamed text = "u1"            [300 560 500 580]
//  13 unnamed text = "u2"            [300 520 500 540]
//  14, 15 unnamed radio group, first on   [300 480 314 494] [330 480 344 494]
//  16, 17 unnamed radio group, second on  [400 480 414 494] [430 480 444 494]
// Page 2 (Letter, /Rotate 90, shown 792 x 612; user (x, y) shows at (y, x)):
//   0 text "shared" (twin)           [100 100 300 120]
//   1 check box "agree" (twin)       [100 200 114 214]
//   2 radio "size" L, off            [100 300 114 314]
//   3 text "rotated" = ""            [400 50 500 80]
// Text fields use Helvetica through /DA; buttons have on and off appearances.
QByteArray form();

} // namespace fixtures
