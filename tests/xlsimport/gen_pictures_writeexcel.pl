#!/usr/bin/perl
# Pictures written by Spreadsheet::WriteExcel (insert_image: PNG, JPEG and
# 24-bit BMP), several on a sheet, on two sheets, the PNG placed twice, with
# offsets and scales; beside it the same workbook without them (_plain) and
# where the writer placed each picture (.pictures, the format of
# make_picture_fixtures.sh). Run by make_picture_fixtures.sh.
#   gen_pictures_writeexcel.pl <output folder> <image folder>
use strict;
use warnings;
use Spreadsheet::WriteExcel;

my ($out, $images) = @ARGV;

# sheet, row, column, image, x offset, y offset, x scale, y scale
my @placed = (
  [0, 1, 1, 'shapes.png', 5, 3, 1, 1],
  [0, 5, 3, 'photo.jpg', 0, 0, 1.5, 0.5],
  [0, 12, 0, 'true24.bmp', 70, 25, 1, 1],
  [1, 2, 2, 'shapes.png', 0, 0, 1, 1],
  [1, 9, 1, 'photo.jpg', 10, 4, 0.5, 2],
);

for my $plain (0, 1) {
  my $book = Spreadsheet::WriteExcel->new("$out/writeexcel_pictures" . ($plain ? '_plain' : '') . '.xls');
  my @sheets = ($book->add_worksheet('Pictures'), $book->add_worksheet('More'), $book->add_worksheet('Cells'));
  for my $r (0 .. 19) {
    $sheets[0]->write_string($r, 5, "row $r");
    $sheets[0]->write_number($r, 6, $r * 1.5);
    $sheets[1]->write_number($r, 0, 1000 - $r) if $r < 14;
    $sheets[2]->write_formula($r, 0, "=" . ($r + 1) . "*2", ($r + 1) * 2) if $r < 5;
  }
  next if $plain;
  $sheets[$_->[0]]->insert_image($_->[1], $_->[2], "$images/$_->[3]", @$_[4 .. 7]) for @placed;
  $book->close;
  # Where the writer puts each picture: its own placement of the picture's
  # pixel size, offsets and scales on the default cells.
  open(my $f, '>', "$out/writeexcel_pictures.pictures") or die;
  for my $s (0 .. 1) {
    for my $image (@{$sheets[$s]->{_images_array}}) {
      my ($row, $col, $name, $x, $y, $sx, $sy, $id, $type, $w, $h) = @$image;
      my @v = $sheets[$s]->_position_object($col, $row, $x, $y, $w * $sx, $h * $sy);
      (my $file = $name) =~ s{.*/}{};
      print $f join(' ', 'placed', $s, @v, $file), "\n";
    }
  }
  close $f;
}
