/*
 * Holds PostScript source in one string, which the interpreter has to run before a program can use
 * its names. What it shows goes out through print: = turns an object into text with .prtext, ==
 * with .pr, and handleerror uses .pr for the failing command. The conversions share the 256-byte
 * =string, so a text has to be printed before the next conversion overwrites it.
 */
#include "psrun_prolog.h"

// The raw literal leaves backslashes as PostScript reads them. >> defines from the top of the
// stack down, so << /a 1 /a 2 >> keeps 1. == writes byte 7 as \007: cvrs gives "7", and 3 minus
// its length adds two zeros. handleerror clears newerror first, so one error is reported once.
const char* const PsrunProlog = R"PS(
systemdict begin
(<<) /mark load def
(>>) { counttomark 2 mod 0 ne { (>>) cvn cvx /rangecheck .errorhandler } if
       counttomark 2 idiv dup dict begin { def } repeat pop currentdict end } bind def
/store { 1 index where { 3 1 roll put } { def } ifelse } bind def
/=string 256 string def
/.prtext { dup type /stringtype ne { =string cvs } if print } bind def
/= { .prtext (\n) print } bind def
/.prstring {
  (\() print
  { dup 10 eq { pop (\\n) print } {
    dup 13 eq { pop (\\r) print } {
    dup 9 eq { pop (\\t) print } {
    dup 32 lt 1 index 126 gt or {
      (\\) print 8 3 string cvrs dup length 3 exch sub { (0) print } repeat print
    } {
      dup 40 eq 1 index 41 eq or 1 index 92 eq or { (\\) print } if
      1 string dup 0 4 -1 roll put print
    } ifelse } ifelse } ifelse } ifelse
  } forall
  (\)) print } bind def
/.pr {
  dup type dup /arraytype eq exch /packedarraytype eq or {
    dup xcheck { ({) print } { ([) print } ifelse
    true 1 index { exch not { ( ) print } if .pr false } forall pop
    xcheck { (}) print } { (]) print } ifelse
  } {
    dup type /stringtype eq { .prstring } {
    dup type /nametype eq { dup xcheck not { (/) print } if .prtext } {
    dup type /operatortype eq {
      (--) print dup { cvn } stopped { pop (-) } if .prtext (--) print pop } {
    dup type dup /integertype eq 1 index /realtype eq or exch /booleantype eq or { .prtext } {
    dup type /nulltype eq { pop (null) print } {
    dup type /marktype eq { pop (-mark-) print } {
    dup type /dicttype eq { pop (-dict-) print } {
    type =string cvs (-) print print (-) print
    } ifelse } ifelse } ifelse } ifelse } ifelse } ifelse } ifelse
  } ifelse } bind def
/== { .pr (\n) print } bind def
/handleerror {
  $error /newerror get {
    $error /newerror false put
    (Error: /) print $error /errorname get =string cvs print
    ( in ) print $error /command get .pr (\n) print
  } if } bind def
end
)PS";
