#!/usr/bin/perl
# Comments (several per sheet, a long one over CONTINUE records, one in
# UTF-16, one of two lines), data validations of every kind, an embedded
# chart and a chart sheet, written by Spreadsheet::WriteExcel; beside it the
# same workbook without them (_plain) and what was declared (.objects, the
# format of make_objects_fixtures.sh). Run by make_objects_fixtures.sh.
use strict;
use warnings;
use utf8;
use Encode qw(encode);
use Spreadsheet::WriteExcel;

my $out = shift;

sub hexa { my $s = shift; return '-' if $s eq ''; return unpack('H*', encode('cp1252', $s)); }
sub raw { my $s = shift; return '-' if $s eq ''; return unpack('H*', $s); }

my @declared;
my $long = join('', map { chr(ord('a') + $_ % 26) } 0 .. 8999);
my @notes = (
  [0, 1, 1, 'Short note'],
  [0, 0, 0, "first line\nsecond line"],
  [0, 2, 2, $long],
  [0, 4, 3, "caf\x{e9} cr\x{e8}me \x{20ac}"],
  [1, 0, 1, 'On the second sheet'],
);
# Prompt and error texts are stored as one NUL character when empty.
sub dvtext { my $s = shift; return defined $s && $s ne '' ? $s : "\0"; }
sub dvhex { my $s = dvtext(shift); return utf8::is_utf8($s) && $s =~ /[^\x00-\x7f]/ ? raw(encode('UTF-16LE', $s)) : raw($s); }
my @valid = (
  # sheet, range, other areas, parameters, type, style, operator, formula 1, formula 2
  [0, 'F1', [], {validate => 'integer', criteria => 'between', minimum => 1, maximum => 10,
                 input_title => 'Whole', input_message => 'From 1 to 10', error_title => 'Wrong',
                 error_message => 'Not between 1 and 10'}, 1, 0, 0, '1', '10'],
  [0, 'F2:F3', [[5, 6, 7, 6], [9, 5, 9, 7]], {validate => 'decimal', criteria => '>', value => 0.5,
                 error_type => 'warning'}, 2, 1, 4, '0.5', ''],
  [0, 'F4', [], {validate => 'list', source => ['a', 'b', 'c'], error_type => 'information',
                 input_title => "Pr\x{e9}fix \x{20ac}"}, 3, 2, 0, "\"a\0b\0c\"", ''],
  [0, 'F5', [], {validate => 'list', source => '=$A$1:$A$5'}, 3, 0, 0, '$A$1:$A$5', ''],
  [0, 'F6', [], {validate => 'date', criteria => 'between', minimum => '2008-01-01T',
                 maximum => '2008-12-31T'}, 4, 0, 0, '39448', '39813'],
  [0, 'F7', [], {validate => 'time', criteria => 'not between', minimum => 'T06:00',
                 maximum => 'T12:00'}, 5, 0, 1, '0.25', '0.5'],
  [0, 'F8', [], {validate => 'length', criteria => '<=', value => 5}, 6, 0, 7, '5', ''],
  [0, 'F9', [], {validate => 'custom', value => '=AND(B1>0,B1<100)'}, 7, 0, 0, 'AND(B1>0,B1<100)', ''],
  [1, 'B2:C4', [], {validate => 'integer', criteria => '>=', value => '=Data!$B$1'}, 1, 0, 6, 'Data!$B$1', ''],
);

for my $plain (0, 1) {
  my $book = Spreadsheet::WriteExcel->new("$out/writeexcel_objects" . ($plain ? '_plain' : '') . '.xls');
  my $data = $book->add_worksheet('Data');
  my $more = $book->add_worksheet('More');
  for my $r (0 .. 11) {
    $data->write_string($r, 0, "item $r");
    $data->write_number($r, 1, $r * 2.5);
    $more->write_number($r, 0, $r + 100) if $r < 6;
  }
  $data->write_string(3, 3, "caf\x{e9}");
  if (!$plain) {
    my @sheets = ($data, $more);
    for my $n (@notes) {
      $sheets[$n->[0]]->write_comment($n->[1], $n->[2], $n->[3]);
    }
    for my $v (@valid) {
      my %p = %{$v->[3]};
      $p{other_cells} = $v->[2] if @{$v->[2]};
      $sheets[$v->[0]]->data_validation($v->[1], \%p);
    }
    my $chart = $book->add_chart(type => 'column', embedded => 1);
    $chart->add_series(values => '=Data!$B$1:$B$6', categories => '=Data!$A$1:$A$6');
    $data->insert_chart('H2', $chart);
    my $sheetChart = $book->add_chart(type => 'line', name => 'Trend');
    $sheetChart->add_series(values => '=Data!$B$1:$B$12');
  }
  $book->close();
}

open(my $f, '>', "$out/writeexcel_objects.objects") or die;
for my $n (@notes) {
  print $f "note $n->[0] $n->[1] $n->[2] " . hexa($n->[3]) . "\n";
}
for my $v (@valid) {
  my %p = %{$v->[3]};
  my @areas;
  for my $a ($v->[1], @{$v->[2]}) {
    if (ref $a) { push @areas, "$a->[0],$a->[2],$a->[1],$a->[3]"; next; }
    my ($c1, $r1, $c2, $r2) = $a =~ /^([A-Z])(\d+)(?::([A-Z])(\d+))?$/;
    ($c2, $r2) = ($c1, $r1) unless defined $c2;
    push @areas, join(',', $r1 - 1, $r2 - 1, ord($c1) - 65, ord($c2) - 65);
  }
  print $f join(' ', 'valid', $v->[0], $v->[4], $v->[5], $v->[6],
                dvhex($p{input_title}), dvhex($p{error_title}), dvhex($p{input_message}), dvhex($p{error_message}),
                raw($v->[7]), raw($v->[8]), join(';', @areas)) . "\n";
}
# Charts in file order: the one embedded in Data, then the chart sheet.
print $f "chart " . raw("\0Data") . "\n";
print $f "chart " . raw("\0Trend") . "\n";
close($f);
