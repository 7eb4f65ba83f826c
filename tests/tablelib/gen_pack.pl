#!/usr/bin/perl
# Tables to pack, made by the Perl XBase module: dBase III and dBase IV
# memos in two memo fields, records marked deleted (the first among them),
# memos replaced by longer ones (the old ones stay in the memo file), empty
# memos, memos over several blocks.
use strict;
use warnings;
use XBase;

my $dir = shift or die "usage: gen_pack.pl DIR\n";

sub text {
  my ($seed, $n) = @_;
  return join('', map { chr(65 + ($seed * 7 + $_) % 26) . ($_ % 61 == 60 ? "\r\n" : '') } 0 .. $n - 1);
}

for my $v ([3, 'pk_dbase3.dbf'], [4, 'pk_dbase4.dbf']) {
  my $path = "$dir/$v->[1]";
  (my $memo = $path) =~ s/\.dbf$/.dbt/;
  unlink $path, $memo;
  my $t = XBase->create(name => $path, field_names => ['NAME', 'NOTE', 'MORE'], field_types => ['C', 'M', 'M'],
    field_lengths => [8, 10, 10], field_decimals => [undef, undef, undef], version => $v->[0])
    or die XBase->errstr;
  for my $i (0 .. 13) {
    my $note = $i % 5 == 3 ? undef : text($i, 20 + ($i * 97) % 900);
    my $more = $i % 3 == 1 ? text($i + 50, 300 + $i * 40) : undef;
    $t->set_record($i, "rec$i", $note, $more) or die $t->errstr;
  }
  # Longer memos replace earlier ones.
  for my $i (2, 6, 9) { $t->update_record_hash($i, NOTE => text($i + 100, 1100 + $i)) or die $t->errstr; }
  $t->delete_record($_) for (0, 4, 5, 11);
  $t->close;
  next unless $v->[0] == 4;
  # The module marks its dBase IV tables 0x84: marked as the dBase IV memo
  # table (0x8B) that this library writes.
  open my $fh, '+<:raw', $path or die "$path: $!\n";
  print $fh "\x8B";
  close $fh;
}
