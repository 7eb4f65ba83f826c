#!/usr/bin/perl
# dBase III and dBase IV tables made by the Perl XBase module.
use strict;
use warnings;
use XBase;

my $dir = shift or die "usage: gen_xbase.pl DIR\n";
my @names = ('NAME', 'QTY', 'PRICE', 'RATE', 'BORN', 'ACTIVE', 'NOTE', 'WIDE');
my @types = ('C', 'N', 'N', 'F', 'D', 'L', 'M', 'C');
my @lengths = (12, 6, 10, 12, 8, 1, 10, 300);
my @decimals = (undef, 0, 2, 4, undef, undef, undef, undef);
my @rows = (
  ['Widget', 12, 3.5, 1.25, '20040315', 1, 'first memo', 'x' x 290],
  [undef, undef, undef, undef, undef, undef, undef, undef],
  ["Caf\xe9 cr\xe8me", -7, -0.01, -123.4567, '19991231', 0, undef, 'tail  '],
  ['Longest name', 999999, 9999999.99, 0, '20000229', 1, 'second memo', ''],
  ['deleted', 1, 1, 1, '20040909', 0, undef, 'gone'],
  ['  padded', 0, 0.5, 0.0001, '00010101', 0, undef, ' lead'],
);

for my $v ([3, 'dbase3.dbf'], [4, 'dbase4.dbf']) {
  my $path = "$dir/$v->[1]";
  unlink $path;
  (my $memo = $path) =~ s/\.dbf$/.dbt/;
  unlink $memo;
  my $t = XBase->create(name => $path, field_names => \@names, field_types => \@types,
    field_lengths => \@lengths, field_decimals => \@decimals, version => $v->[0])
    or die XBase->errstr;
  for my $i (0 .. $#rows) { $t->set_record($i, @{ $rows[$i] }) or die $t->errstr; }
  $t->delete_record(4);
  $t->close;
}
