#!/usr/bin/perl
# Reads the tables that the library wrote (fixtures/written) with the Perl
# XBase module, writes the readings to xbase.txt and compares them with the
# intended values in values.txt. Exit status 1 on any difference.
use strict;
use warnings;
use XBase;

my $dir = shift or die "usage: check_written.pl DIR\n";
my %want;
open my $v, '<:raw', "$dir/values.txt" or die "$dir/values.txt: $!\n";
while (my $line = <$v>) {
  chomp $line;
  my ($file, $rec, $name, $kind, $value) = split /\t/, $line, 5;
  push @{ $want{$file} }, [$rec, $name, $kind, $value];
}
close $v;

sub reading {
  my ($kind, $x) = @_;
  if (!defined $x) { return $kind eq 'M' ? 'empty' : 'null' }
  if ($kind eq 'C') { $x =~ s/ +$//; return unpack('H*', $x) }
  if ($kind eq 'M') { return length($x) ? unpack('H*', $x) : 'empty' }
  if ($kind eq 'L') { return $x ? '1' : '0' }
  if ($kind eq 'D') { my $d = sprintf('%08d', $x); return substr($d, 0, 4) . '-' . substr($d, 4, 2) . '-' . substr($d, 6, 2) }
  if ($kind eq 'T') {
    my @t = gmtime($x);
    return sprintf('%04d-%02d-%02d %02d:%02d:%02d', $t[5] + 1900, $t[4] + 1, $t[3], $t[2], $t[1], $t[0]);
  }
  # The module reads I fields as unsigned and Y fields as the stored
  # integer (the value times 10000).
  if ($kind eq 'I') { return $x >= 2**31 ? $x - 2**32 : $x }
  if ($kind eq 'Y') { return $x / 10000 }
  if ($kind =~ /^[BO]$/) {
    return 'nan' if $x != $x;
    return $x > 0 ? 'inf' : '-inf' if $x * 0 != 0;
  }
  return $x;
}

sub same {
  my ($kind, $a, $b) = @_;
  return 1 if $a eq $b;
  if ($kind =~ /^[NFIYBO+]$/ && $a ne 'null' && $b ne 'null') {
    return 1 if $a == $b;
    my $m = abs($a) > abs($b) ? abs($a) : abs($b);
    return abs($a - $b) <= 1e-12 * $m;
  }
  return 0;
}

my $bad = 0;
my @out;
for my $file (sort keys %want) {
  my $t = XBase->new("$dir/$file");
  if (!$t) {
    (my $err = XBase->errstr) =~ s/\s+$//;
    $err =~ s/^.*: //;
    push @out, "$file\tunreadable\t$err";
    next;
  }
  my @names = $t->field_names;
  for my $w (@{ $want{$file} }) {
    my ($rec, $name, $kind, $value) = @$w;
    my @r = $t->get_record($rec);
    my %row;
    @row{@names} = @r[1 .. $#r];
    my $got = reading($kind, $row{$name});
    my $ok = same($kind, $value, $got);
    $bad++ unless $ok;
    push @out, "$file\t$rec\t$name\t$kind\t$got" . ($ok ? '' : "\tDIFFERS from $value");
  }
  $t->close;
}
open my $o, '>:raw', "$dir/xbase.txt" or die;
print $o join("\n", @out), "\n";
close $o;
print "XBase: $bad differences\n";
exit($bad ? 1 : 0);
