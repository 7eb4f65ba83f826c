#!/usr/bin/perl
# dBase III and dBase IV tables with longer memos made by the Perl XBase
# module: texts over one block, empty memos, bytes after a zero byte.
use strict;
use warnings;
use XBase;

my $dir = shift or die "usage: gen_memos.pl DIR\n";
my $long = join('', map { chr(97 + $_ % 26) . ($_ % 70 == 69 ? "\r\n" : '') } 0 .. 1499);
my @rows = (['long', $long], ['empty', undef], ['zero', "ab\0cd\0"], ['one', 'x'], ['exact', 'y' x 511]);
for my $v ([3, 'xb_memo3.dbf'], [4, 'xb_memo4.dbf']) {
  my $path = "$dir/$v->[1]";
  (my $memo = $path) =~ s/\.dbf$/.dbt/;
  unlink $path, $memo;
  my $t = XBase->create(name => $path, field_names => ['NAME', 'NOTE'], field_types => ['C', 'M'],
    field_lengths => [8, 10], field_decimals => [undef, undef], version => $v->[0])
    or die XBase->errstr;
  for my $i (0 .. $#rows) { $t->set_record($i, @{ $rows[$i] }) or die $t->errstr; }
  $t->close;
  next unless $v->[0] == 4;
  # The module marks its dBase IV tables 0x84; the memo file is what is
  # read here, so the table is marked as the dBase IV memo table (0x8B).
  open my $fh, '+<:raw', $path or die "$path: $!\n";
  print $fh "\x8B";
  close $fh;
}
