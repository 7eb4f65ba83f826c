#!/usr/bin/perl
# A BIFF8 workbook with long strings that run over CONTINUE records, written
# by Spreadsheet::WriteExcel. Run by make_import_fixtures.sh.
use strict;
use warnings;
use utf8;
use Spreadsheet::WriteExcel;

my $out = shift;
my $book = Spreadsheet::WriteExcel->new("$out/writeexcel_long.xls");
my $sheet = $book->add_worksheet('Long');
my $long = join('', map { chr(ord('a') + $_ % 26) } 0 .. 8999);
$sheet->write_string(0, 0, $long);
$sheet->write_string(1, 0, "short");
my $wide = join('', map { $_ % 3 ? 'x' : "\x{00e9}" } 0 .. 4999) . "\x{20ac}";
$sheet->write_string(2, 0, $wide);
for my $r (3 .. 400) {
  $sheet->write_string($r, 0, "line $r " . ('z' x ($r % 50)));
  $sheet->write_number($r, 1, $r * 1.5);
}
$book->close();
